// Form checks of import identifier parts.
#include "korvaneombrix/common/import_id_form.h"

#include "base/quote.h"

namespace korvaneombrix {

bool IsObjectId(const std::string& s) {
  if (s.size() != 24) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return false;
  return true;
}

base::Error CheckImportParts(const std::string& what, const std::string& format,
                             const std::vector<ImportPart>& parts) {
  for (const ImportPart& p : parts) {
    if (p.value.empty())
      return base::Error("import format error: to import " + what + ", use the format " + format +
                         " (" + p.name + " is empty)");
    if (p.object_id && !IsObjectId(p.value))
      return base::Error("import format error: to import " + what + ", use the format " + format +
                         "; " + p.name + " " + base::QuoteString(p.value) +
                         " is not 24 hexadecimal digits");
  }
  return {};
}

}  // namespace korvaneombrix
