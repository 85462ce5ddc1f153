#pragma once
// Form checks of the parts of an import identifier, so that a misplaced part is named with the
// form expected instead of reading as another object's name.

#include <string>
#include <vector>

#include "base/error.h"

namespace korvaneombrix {

// True for the service's object ids: 24 hexadecimal digits (projects, containers, snapshots).
bool IsObjectId(const std::string& s);

// One part of an import identifier and the form it must have.
struct ImportPart {
  std::string name;   // e.g. "project_id"
  std::string value;  // as parsed from the identifier
  bool object_id;     // true: 24 hexadecimal digits; false: any non-empty text
};

// The first part not of its form, as "import format error: <what> ... expected <format>";
// `format` is the identifier's whole form, such as "{project_id}-{cluster_name}".
base::Error CheckImportParts(const std::string& what, const std::string& format,
                             const std::vector<ImportPart>& parts);

}  // namespace korvaneombrix
