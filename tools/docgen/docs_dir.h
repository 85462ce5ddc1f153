#pragma once
// The docs/ folder against a set of generated pages: compare (--check) or bring up to date.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/docgen/pages.h"

namespace docgen {

// One line per page that is missing, differs from `pages`, or documents no registered type
// (a page in resources/ or data-sources/ the generator would not write); empty when current.
std::vector<std::string> CheckDocs(const std::filesystem::path& docs, const Pages& pages);

// Writes the pages that differ and removes stale ones; each change is appended to `changes`.
// Returns false (with `error` set) when a page cannot be written.
bool WriteDocs(const std::filesystem::path& docs, const Pages& pages,
               std::vector<std::string>* changes, std::string* error);

}  // namespace docgen
