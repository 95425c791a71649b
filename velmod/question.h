// What a question asks: the first word is the call sign to look up; a second
// word "u" (either case) asks for the long reply form.
#pragma once

#include <string>
#include <string_view>

namespace velmod {

struct Question {
  std::string key;  // empty when the message holds no word
  bool long_form = false;
};

Question ParseQuestion(std::string_view text);

}  // namespace velmod
