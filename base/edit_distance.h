// How far apart two words are, for naming the word an operator meant
// ("did you mean hide?"): a misspelt setting, a mistyped list entry.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace base {

// The edit distance of a and b: insertions, deletions and substitutions.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The word of `words` fewest edits away from `word` (the first of those
// equally near); empty when `words` is empty.
std::string_view NearestWord(std::string_view word, std::initializer_list<std::string_view> words);

}  // namespace base
