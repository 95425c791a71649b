/*
 * Computes the edit distance with a single row of the usual table, updated in place, and finds the
 * nearest word by measuring each candidate in turn.
 */
#include "base/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace base {

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Until this write row[j] belongs to the row above, while row[j - 1] is already this row's;
      // diagonal holds the above-left value that the previous step overwrote.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view NearestWord(std::string_view word, std::initializer_list<std::string_view> words) {
  std::string_view nearest;
  std::size_t best = 0;
  for (const auto candidate : words) {
    const std::size_t distance = EditDistance(word, candidate);
    // The strict < keeps the earlier of two equally near words.
    if (nearest.empty() || distance < best) {
      nearest = candidate;
      best = distance;
    }
  }
  return nearest;
}

}  // namespace base
