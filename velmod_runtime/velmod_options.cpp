#include "velmod_runtime/velmod_options.h"

#include "base/whole_number.h"
#include "velmo/run_options.h"

namespace velmod_runtime {
namespace {

// A velmo delay for velmod: a valid delay, and no longer than velmod allows.
base::Result<int> DaemonDelay(const base::Environment& environment, const char* name, int fallback) {
  const auto delay = velmo::DelayFromEnvironment(environment, name, fallback);
  if (!delay) return delay.error();
  if (*delay > MaxDaemonDelayMs) {
    return base::Error(std::string(name) + "=" + environment(name) + " is longer than velmod allows (" +
                       std::to_string(MaxDaemonDelayMs) + " ms): each velmo would hold every question behind it that long");
  }
  return delay;
}

}  // namespace

base::Result<HttpSetting> ParseHttpSetting(const char* value) {
  HttpSetting setting;
  if (!value || !*value) return setting;
  const std::string text = value;
  if (text == "off") {
    setting.enabled = false;
    return setting;
  }
  const auto colon = text.rfind(':');
  std::string address = colon == std::string::npos ? "" : text.substr(0, colon);
  const std::string port_text = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  }
  const auto port = base::ParseWholeNumber("VELMOD_HTTP port", port_text, 1, 65535);
  if (address.empty() || !port) {
    return base::Error("VELMOD_HTTP=\"" + text + "\" is neither off nor ADDRESS:PORT (e.g. 127.0.0.1:8073)");
  }
  setting.address = address;
  setting.port = static_cast<int>(*port);
  return setting;
}

base::Result<VelmodOptions> ParseVelmodOptions(const std::vector<std::string>& arguments,
                                               const base::Environment& environment) {
  VelmodOptions options;
  if (arguments.size() == 1 && arguments[0] == "--version") {
    options.action = VelmodOptions::Action::Version;
    return options;
  }
  if (!arguments.empty()) {
    if (arguments[0] == "--help" || arguments[0] == "-h") {
      options.action = VelmodOptions::Action::Help;
      return options;
    }
    return base::Error("velmod takes no arguments");
  }
  auto engine = engine::EngineAddressFromEnvironment(environment);
  if (!engine) return engine.error();
  options.engine = std::move(*engine);
  const auto start = DaemonDelay(environment, "VELMO_START_DELAY_MS", velmo::DefaultStartDelayMs);
  if (!start) return start.error();
  const auto resend = DaemonDelay(environment, "VELMO_RESEND_DELAY_MS", velmo::DefaultResendDelayMs);
  if (!resend) return resend.error();
  velmod::ListenerLimits& limits = options.limits;
  const auto queue =
      base::WholeNumberFromEnvironment(environment, "VELMOD_QUEUE", 1, 1000, static_cast<long long>(limits.max_queued));
  if (!queue) return queue.error();
  const auto sender_limit = base::WholeNumberFromEnvironment(environment, "VELMOD_SENDER_LIMIT", 1, 1000,
                                                             static_cast<long long>(limits.sender_limit));
  if (!sender_limit) return sender_limit.error();
  const auto sender_window =
      base::WholeNumberFromEnvironment(environment, "VELMOD_SENDER_WINDOW_S", 1, 86400, limits.sender_window.count());
  if (!sender_window) return sender_window.error();
  limits.velmo_time_limit = velmod::VelmoTimeLimit(*start, *resend);
  limits.max_queued = static_cast<std::size_t>(*queue);
  limits.sender_limit = static_cast<std::size_t>(*sender_limit);
  limits.sender_window = std::chrono::seconds(*sender_window);
  auto http = ParseHttpSetting(environment("VELMOD_HTTP"));
  if (!http) return http.error();
  options.http = std::move(*http);
  return options;
}

}  // namespace velmod_runtime
