#pragma once
// The example files a reference page quotes, read from the source tree's examples/ folder.

#include <optional>
#include <string>

namespace docgen {

// What examples/ holds for one page; absent members mean the file does not exist.
struct Example {
  std::optional<std::string> config;  // resource.tf, data-source.tf or provider.tf
  std::optional<std::string> import;  // import.sh (resources only)
};

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// The example of a resource type, a data source ("resources" / "data-sources") or the provider
// ("provider", empty type name).
Example LoadExample(const std::string& source_dir, const std::string& kind,
                    const std::string& type_name);

// The leading comment of an example (its "# " lines before the first other line), joined into
// one paragraph; empty when there is none.
std::string LeadingComment(const std::string& config);

}  // namespace docgen
