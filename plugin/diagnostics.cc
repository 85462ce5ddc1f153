// Diagnostics for the host.
#include "plugin/diagnostics.h"

namespace plugin {
namespace {

void Add(Diagnostics* d, tfplugin5::Diagnostic::Severity sev, const std::string& summary,
         const std::string& detail, const AttrPath& path) {
  auto* diag = d->Add();
  diag->set_severity(sev);
  diag->set_summary(summary);
  diag->set_detail(detail);
  if (!path.empty()) FillPath(path, diag->mutable_attribute());
}

}  // namespace

void FillPath(const AttrPath& path, tfplugin5::AttributePath* out) {
  for (const auto& s : path) {
    auto* step = out->add_steps();
    if (s.index >= 0) {
      step->set_element_key_int(s.index);
    } else {
      step->set_attribute_name(s.name);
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
