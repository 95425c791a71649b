// What a link under test tells its owner, kept: the packets it heard
// ("SOURCE INFO") and its log lines.
#pragma once

#include <string>
#include <vector>

#include "velmod_runtime/link.h"

namespace testing_support {

struct LinkRecorder {
  std::vector<std::string> packets, reports;

  velmod_runtime::LinkHooks Hooks() {
    return {[this](std::string_view source, std::string_view info) {
              packets.push_back(std::string(source) + " " + std::string(info));
            },
            [this](const std::string& line) { reports.push_back(line); }};
  }
  // How many log lines hold part.
  int Said(const std::string& part) const {
    int n = 0;
    for (const auto& line : reports) n += line.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace testing_support
