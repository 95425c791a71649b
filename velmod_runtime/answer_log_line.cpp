#include "velmod_runtime/answer_log_line.h"

#include "aprs/aprs_message.h"
#include "base/cp1252.h"
#include "os/locale_text.h"
#include "station_folder/request_log.h"

namespace velmod_runtime {

std::string ReplyTextOfParts(const std::vector<std::string>& infos) {
  std::string text;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    const auto message = aprs::ParseAprsMessage(infos[i]);
    if (!message) continue;
    std::string_view piece = message->text;
    if (infos.size() > 1 && piece.find(' ') != std::string_view::npos) piece.remove_prefix(piece.find(' ') + 1);
    if (i > 0) text += ' ';
    text += piece;
  }
  return base::Utf8ToCp1252(text).value_or(text);
}

base::Status AppendAnswerLogLine(env::Env& env, const std::string& log_path, const std::string& asker,
                                 const std::string& reply) {
  // A velmo killed in the moment between its log line and its end has
  // logged already: one line per answer.
  if (const auto last = env.files().LastLine(log_path);
      last && station_folder::ReplyTextOfLogLine(*last, asker) == reply) {
    return base::Ok();
  }
  const auto at = env.WallNow();
  const std::string line =
      station_folder::RequestLogLine(os::LocalTimeText("%x", at), os::LocalTimeText("%X", at), asker, reply);
  // No log yet: it is made with its first line.
  if (!env.files().Identify(log_path).exists) return env.files().Replace(log_path, line);
  auto log = env.files().OpenAppend(log_path);
  return log ? (*log)->Append(line) : base::Status(log.error());
}

}  // namespace velmod_runtime
