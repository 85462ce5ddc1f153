// Header fields: ordered, names compared without regard to case.
#include "http/message.h"

#include "base/ascii.h"

namespace http {

using base::EqualFold;

// Keeps header fields in one flat vector, so order and repeated names survive and each lookup is a
// linear, case-blind scan. Set overwrites the first match where it stands and erases the later
// ones, while Add appends without looking for an existing field.
void HttpHeaders::Set(const std::string& name, std::string value) {
  bool placed = false;
  for (auto it = fields_.begin(); it != fields_.end();) {
    if (!EqualFold(it->first, name)) {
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

std::string HttpHeaders::Get(const std::string& name) const {
  for (const auto& [k, v] : fields_) {
    if (EqualFold(k, name)) return v;
  }
  // An absent field and one with an empty value look the same here; Values tells them apart.
  return "";
}

std::vector<std::string> HttpHeaders::Values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : fields_) {
    if (EqualFold(k, name)) out.push_back(v);
  }
  return out;
}

void HttpHeaders::Del(const std::string& name) {
  std::erase_if(fields_, [&](const auto& f) { return EqualFold(f.first, name); });
}

}  // namespace http
