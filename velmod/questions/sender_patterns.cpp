/*
 * Reads the operator's list into upper-case patterns and tries a sender's call against them until
 * one fits. Parse drops a bad line and goes on, so one typing error does not cost the rest of the
 * list.
 */
#include "velmod/questions/sender_patterns.h"

#include <algorithm>
#include <cctype>

namespace velmod {
namespace {

// Whether text matches pattern, "*" any run and "?" one character: the
// usual walk that goes back to the last "*" on a mismatch.
bool Glob(std::string_view pattern, std::string_view text) {
  // star is the place of the last "*" and resume the text position its run ends at. "*-15" on
  // "A-1-15" first takes "-1" at position 1, fails on the next "-", goes back with resume 2, then
  // 3, and matches "-15" there.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text used up but pattern left over is no match: "AB?" does not match "AB".
  return p == pattern.size();
}

bool IsPatternCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '*' || c == '?';
}

}  // namespace

SenderPatterns SenderPatterns::Parse(std::string_view text, std::vector<station_folder::ListProblem>* problems) {
  SenderPatterns patterns;
  for (const auto& [number, line] : station_folder::ListLines(text)) {
    if (line.size() > 32 || !std::all_of(line.begin(), line.end(), IsPatternCharacter)) {
      if (problems) {
        problems->push_back({number, "\"" + std::string(line) + "\" is no pattern of a call sign (letters, digits, "
                                     "\"-\", \"*\" and \"?\"): skipped"});
      }
      continue;
    }
    std::string pattern(line);
    // Glob compares characters exactly, so the case is settled once here and not at each match.
    std::transform(pattern.begin(), pattern.end(), pattern.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    patterns.patterns_.push_back(std::move(pattern));
  }
  return patterns;
}

bool SenderPatterns::Matches(const aprs::CallSign& sender) const {
  const std::string& call = sender.text();
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& p) { return Glob(p, call); });
}

}  // namespace velmod
