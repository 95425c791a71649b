// Writing the request file for a question heard on the air.
#pragma once

#include <string>
#include <string_view>
#include "station_folder/answer_form.h"

namespace station_folder {

// What the request file records of one question.
struct HeardQuestion {
  std::string sender;   // the asking station, with its SSID
  std::string heard;    // the message text as heard, without its number
  std::string key;      // the call sign asked for
  AnswerForm form = AnswerForm::Short;
  std::string heard_at;  // local time, as text
};

// The request file velmo reads for a question: ten lines, CR LF. What was
// heard cannot change its layout: control characters become "?" and no data
// line begins with ";".
std::string RequestFileText(const HeardQuestion& question);

}  // namespace station_folder
