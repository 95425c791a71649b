/*
 * Forwards three engine calls to a shared library that is loaded on first use. Each method looks
 * up its routine once through Routine, which shares one library handle among them, and keeps the
 * pointer for later calls. Failures are remembered too: a pointer that stays null makes the method
 * return 0 or do nothing, without another attempt or message.
 */
#include "os/agw_library_link.h"

#include <dlfcn.h>

#include <cstdio>

namespace os {
namespace {

using StartPollFn = std::int16_t (*)(const char*, const char*, std::int32_t, std::int32_t);
using PutDataFn = std::int16_t (*)(const char*, const char*, std::int32_t, std::int32_t, std::int32_t);
using CloseFn = void (*)();

}  // namespace

AgwLibraryLink::~AgwLibraryLink() {
  // The library stays loaded: it may hold the process's link until exit.
}

void* AgwLibraryLink::Routine(const char* name, void** slot) {
  if (!load_tried_) {
    load_tried_ = true;
    // With a program folder of /usr/bin the second candidate is
    // /usr/bin/../lib/velmo/libagwdll32.so. The third has no slash, which makes dlopen search the
    // system's library path.
    const std::string candidates[] = {program_folder_ + "/" + AgwLibraryName,
                                      program_folder_ + "/../" + AgwLibraryFolder + "/" + AgwLibraryName,
                                      AgwLibraryName};
    std::string last_error;
    for (const auto& candidate : candidates) {
      // RTLD_NOW makes a library with unresolved symbols fail here rather than in the middle of a
      // later call.
      library_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library_) break;
      if (const char* e = ::dlerror()) last_error = e;
    }
    if (!library_) {
      std::fprintf(stderr, "velmo: cannot load the packet engine library %s: %s\n", AgwLibraryName,
                   last_error.c_str());
    }
  }
  if (!library_) return nullptr;
  *slot = ::dlsym(library_, name);
  if (!*slot) std::fprintf(stderr, "velmo: the packet engine library has no routine %s\n", name);
  return *slot;
}

std::int16_t AgwLibraryLink::AGWStartPoll(const std::string& station_call_sign, const std::string& app_name) {
  if (!start_poll_tried_) {
    start_poll_tried_ = true;
    Routine("AGWStartPoll", &start_poll_);
  }
  if (!start_poll_) return 0;
  // The cast is unchecked, so StartPollFn must match the library's own signature: both texts
  // first, then both lengths.
  return reinterpret_cast<StartPollFn>(start_poll_)(station_call_sign.c_str(), app_name.c_str(),
                                                    static_cast<std::int32_t>(station_call_sign.size()),
                                                    static_cast<std::int32_t>(app_name.size()));
}

std::int16_t AgwLibraryLink::AGWPutData(const std::string& address, const std::string& data, std::int32_t kind,
                                        std::int32_t length, std::int32_t port) {
  if (!put_data_tried_) {
    put_data_tried_ = true;
    Routine("AGWPutData", &put_data_);
  }
  if (!put_data_) return 0;
  // The length is passed on as given and not compared with data.size(), so the caller must keep
  // the two in step.
  return reinterpret_cast<PutDataFn>(put_data_)(address.c_str(), data.c_str(), kind, length, port);
}

void AgwLibraryLink::AGWClose() {
  if (!close_tried_) {
    close_tried_ = true;
    Routine("AGWClose", &close_);
  }
  if (close_) reinterpret_cast<CloseFn>(close_)();
}

}  // namespace os
