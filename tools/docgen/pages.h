#pragma once
// Whole reference pages: front matter, description, example, schema and import.

#include <map>
#include <string>
#include <vector>

#include "plugin/schema.h"

namespace docgen {

// Path below docs/ -> page text, for the provider and every registered type.
using Pages = std::map<std::string, std::string>;

// Builds every page from the provider definition, the example files under
// `source_dir`/examples and the index template; problems that do not stop generation (missing
// descriptions or examples) are added to `warnings`.
Pages BuildPages(const plugin::Provider& p, const std::string& source_dir,
                 std::vector<std::string>* warnings);

// The file name of a type's page: the type name without the provider prefix, plus ".md".
std::string PageFileName(const std::string& type_name);

}  // namespace docgen
