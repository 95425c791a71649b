// velmo's link to the packet engine: the client library libagwdll32.so,
// loaded at the first call of any routine and each routine looked up by name
// at its own first call, so a velmo that is closed early never loads it and
// another library with the same three routines can take its place. The
// library is searched beside the program file (the build tree), then in the
// package's private folder ../lib/velmo relative to it (an installed velmo,
// any prefix), then on the system's library path.
#pragma once

#include <string>

#include "velmo/run_ports.h"

namespace os {

inline constexpr const char* AgwLibraryName = "libagwdll32.so";
// Where an installation keeps the library, relative to the prefix.
inline constexpr const char* AgwLibraryFolder = "lib/velmo";

class AgwLibraryLink : public velmo::EngineLink {
 public:
  explicit AgwLibraryLink(std::string program_folder) : program_folder_(std::move(program_folder)) {}
  ~AgwLibraryLink() override;

  // A missing library or routine counts as an engine that cannot be reached:
  // AGWStartPoll gives 0, the others do nothing; one line on standard error
  // says what is missing.
  std::int16_t AGWStartPoll(const std::string& station_call_sign, const std::string& app_name) override;
  std::int16_t AGWPutData(const std::string& address, const std::string& data, std::int32_t kind,
                          std::int32_t length, std::int32_t port) override;
  void AGWClose() override;

 private:
  void* Routine(const char* name, void** slot);

  std::string program_folder_;
  bool load_tried_ = false;
  void* library_ = nullptr;
  void* start_poll_ = nullptr;
  void* put_data_ = nullptr;
  void* close_ = nullptr;
  bool start_poll_tried_ = false, put_data_tried_ = false, close_tried_ = false;
};

}  // namespace os
