// Notes as host diagnostics.
#include "plugin/notes.h"

namespace plugin {

// Passes notes on as host diagnostics in their order; a list that is empty or holds only warnings
// has no error.
bool HasErrorNote(const Notes& notes) {
  for (const auto& n : notes)
    if (n.error) return true;
  return false;
}

void AddNotes(const Notes& notes, Diagnostics* diags) {
  for (const auto& n : notes) {
    if (n.error) {
      AddError(diags, n.summary, n.detail);
    } else {
      AddWarning(diags, n.summary, n.detail);
    }
  }
}

}  // namespace plugin
