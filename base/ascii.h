#pragma once
// ASCII text helpers shared by the HTTP layer and the service client.

#include <string_view>

namespace base {

// True when `a` and `b` are equal with ASCII letters compared without regard to case.
inline bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace base
