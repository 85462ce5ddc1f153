#pragma once
// Pairing the elements of two lists in any order (sets, whose wire order means nothing).

#include <cstddef>
#include <vector>

#include "plugin/value.h"

namespace plugin {

// No partner: the element of `a` matched no free element of `b`.
inline constexpr size_t kNoMatch = static_cast<size_t>(-1);

// Pairs each element of `a`, in order, with the first element of `b` not yet taken that
// `same(a_i, b_j)` accepts; answers the partner's index in `b` for each element of `a`, or
// kNoMatch. With `stop_on_miss` it stops at the first element without a partner (the rest stay
// kNoMatch). `same` is called in that order, so predicates with side effects see one sequence.
template <class Same>
std::vector<size_t> MatchUnordered(const ValueList& a, const ValueList& b, Same&& same,
                                   bool stop_on_miss = false) {
  std::vector<size_t> partner(a.size(), kNoMatch);
  std::vector<bool> taken(b.size(), false);
  for (size_t i = 0; i < a.size(); ++i) {
    size_t j = 0;
    while (j < b.size() && (taken[j] || !same(a[i], b[j]))) ++j;
    if (j == b.size()) {
      if (stop_on_miss) break;
      continue;
    }
    taken[j] = true;
    partner[i] = j;
  }
  return partner;
}

// True when `a` and `b` have the same size and every element of `a` has a partner in `b`.
template <class Same>
bool SameInAnyOrder(const ValueList& a, const ValueList& b, Same&& same) {
  if (a.size() != b.size()) return false;
  for (size_t j : MatchUnordered(a, b, same, true))
    if (j == kNoMatch) return false;
  return true;
}

}  // namespace plugin
