#pragma once
// Messages an operation reports to the user besides its result: errors and warnings.

#include <string>
#include <utility>
#include <vector>

#include "plugin/diagnostics.h"

namespace plugin {

// One message to the user.
struct Note {
  bool error = false;  // false: a warning
  std::string summary{};
  std::string detail{};
};
using Notes = std::vector<Note>;

// An error note.
inline Note ErrorNote(std::string summary, std::string detail = "") {
  return Note{true, std::move(summary), std::move(detail)};
}
// A warning note.
inline Note WarningNote(std::string summary, std::string detail = "") {
  return Note{false, std::move(summary), std::move(detail)};
}
// True when any note is an error.
bool HasErrorNote(const Notes& notes);
// Appends the notes as host diagnostics.
void AddNotes(const Notes& notes, Diagnostics* diags);

}  // namespace plugin
