// Diagnostics for the host.
#include "plugin/diagnostics.h"

namespace plugin {
namespace {

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one
// (overlong forms, surrogates and values beyond U+10FFFF are not valid).
size_t ValidSequence(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if ((b(i) & 0xC0) != 0x80) return 0;
  return n;
}

void Add(Diagnostics* d, tfplugin5::Diagnostic::Severity sev, const std::string& summary,
         const std::string& detail, const AttrPath& path) {
  auto* diag = d->Add();
  diag->set_severity(sev);
  diag->set_summary(ValidUtf8(summary));
  diag->set_detail(ValidUtf8(detail));
  if (!path.empty()) FillPath(path, diag->mutable_attribute());
}

}  // namespace

std::string ValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = ValidSequence(s.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for one invalid byte
      ++i;
    } else {
      out.append(s.data() + i, n);
      i += n;
    }
  }
  return out;
}

void FillPath(const AttrPath& path, tfplugin5::AttributePath* out) {
  for (const auto& s : path) {
    auto* step = out->add_steps();
    if (s.index >= 0) {
      step->set_element_key_int(s.index);
    } else {
      step->set_attribute_name(ValidUtf8(s.name));
    }
  }
}

void AddError(Diagnostics* d, const std::string& summary, const std::string& detail,
              const AttrPath& path) {
  Add(d, tfplugin5::Diagnostic::ERROR, summary, detail, path);
}

void AddWarning(Diagnostics* d, const std::string& summary, const std::string& detail,
                const AttrPath& path) {
  Add(d, tfplugin5::Diagnostic::WARNING, summary, detail, path);
}

bool HasError(const Diagnostics& d) {
  for (const auto& x : d)
    if (x.severity() == tfplugin5::Diagnostic::ERROR) return true;
  return false;
}

}  // namespace plugin
