// Every test program runs the code under test with the settings its tests
// give, and no other: the programs' settings (VELMO_*, VELMOD_*, AGWPE_*)
// and the tree's scripts' variables (VELMO_CACHE, ...) in the environment
// the tests were started from are removed before any test runs.
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

const bool kCleaned = [] {
  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name.starts_with("VELMO_") || name.starts_with("VELMOD_") || name.starts_with("AGWPE_")) names.push_back(name);
  }
  for (const auto& name : names) ::unsetenv(name.c_str());
  return true;
}();

}  // namespace
