// Header fields: ordered, names compared without regard to case.
#include "plugin/http.h"

namespace plugin {

namespace {

// Keeps header fields as a list of name and value pairs, so insertion order and repeated names
// survive. Lookups go through this comparison, which folds only ASCII letters and so does not
// depend on the locale. Add appends without looking for the name, while Set leaves a single field
// for it.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The first match keeps its position and stored spelling, later matches are erased, and a name not
// found is appended.
void HttpHeaders::Set(const std::string& name, std::string value) {
  bool placed = false;
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (!SameName(it->first, name)) {
      ++it;
    } else if (!placed) {
      it->second = std::move(value);
      placed = true;
      ++it;
    } else {
      it = fields_.erase(it);
    }
  }
  if (!placed) fields_.emplace_back(name, std::move(value));
}

void HttpHeaders::Add(const std::string& name, std::string value) {
  fields_.emplace_back(name, std::move(value));
}

// A missing field and an empty one both give an empty string; Values tells them apart.
std::string HttpHeaders::Get(const std::string& name) const {
  for (const auto& [k, v] : fields_) {
    if (SameName(k, name)) return v;
  }
  return "";
}

std::vector<std::string> HttpHeaders::Values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : fields_) {
    if (SameName(k, name)) out.push_back(v);
  }
  return out;
}

void HttpHeaders::Del(const std::string& name) {
  std::erase_if(fields_, [&](const auto& f) { return SameName(f.first, name); });
}

}  // namespace plugin
