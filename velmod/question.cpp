#include "velmod/question.h"

#include <algorithm>

namespace velmod {

Question ParseQuestion(std::string_view text) {
  Question question;
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return question;
  std::size_t end = std::min(text.find(' ', pos), text.size());
  question.key = std::string(text.substr(pos, end - pos));
  pos = text.find_first_not_of(' ', end);
  if (pos != std::string_view::npos) {
    end = std::min(text.find(' ', pos), text.size());
    const std::string_view flag = text.substr(pos, end - pos);
    question.long_form = flag == "u" || flag == "U";
  }
  return question;
}

}  // namespace velmod
