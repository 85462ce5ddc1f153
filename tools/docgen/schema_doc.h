#pragma once
// The Argument Reference and Attribute Reference of a page, rendered from a schema map.

#include <string>
#include <vector>

#include "plugin/schema.h"

namespace docgen {

// What kind of page the schema belongs to; it sets the wording of `id` and of replacement.
enum class PageKind { Provider, Resource, DataSource };

// Markdown for "## Argument Reference", "## Attribute Reference" and one "Nested Schema"
// section per nested block or object attribute. `where` names the type in `warnings`, which
// gets one line per attribute that has no description.
std::string RenderSchema(const plugin::SchemaMap& m, PageKind kind, const std::string& where,
                         std::vector<std::string>* warnings);

// The text of a default value as it is written in a configuration, e.g. `"x"`, `true`, `3`.
std::string FormatDefault(const plugin::Value& v);

}  // namespace docgen
