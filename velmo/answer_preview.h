// A lookup tried without transmitting: the answer to a question, every part
// of it exactly as it would go on the air, with its length. No engine is
// reached, nothing is sent, logged or created.
#pragma once

#include <string>

#include "base/result.h"
#include "station_folder/station_folder.h"
#include "velmo/run_options.h"
#include "station_folder/answer_form.h"

namespace velmo {

struct PreviewRequest {
  station_folder::StationFolder folder;
  std::string key;   // windows-1252, as on the command line of a run
  std::string to;    // the asker the messages are addressed to
  station_folder::AnswerForm form = station_folder::AnswerForm::Short;
  AirText air_text = AirText::Utf8;
  bool short_form_only = false;
  std::size_t part_chars = aprs::MaxMessageTextChars;
};

// One line per message: "message 1 of 2, 64 characters, 64 bytes: :ASKER    :1/2 ...{1",
// the message in UTF-8 for the terminal whatever the air's character set.
// Message numbers are counted from 1 here; a run draws or is handed them.
// An error when the station file is missing or cannot be read.
base::Result<std::string> PreviewAnswer(const PreviewRequest& request);

}  // namespace velmo
