#include "velmod_runtime/answer_log_line.h"

#include "os/locale_text.h"
#include "station_folder/request_log.h"

namespace velmod_runtime {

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
