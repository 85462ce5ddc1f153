// Reference pages in the registry's format, one per registered type plus the provider's index.
#include "tools/docgen/pages.h"

#include <sstream>

#include "plugin/timeouts.h"
#include "tools/docgen/examples.h"
#include "tools/docgen/schema_doc.h"

namespace docgen {
namespace {

// Assembles whole Markdown pages from the provider definition, the example files and the rendered
// schemas. BuildPages makes the index from a template with markers and one page for each non-null
// resource and data source, all keyed by path below docs/. Gaps in the input lead to fallback text
// and a warning in the shared list rather than to a failure.
constexpr const char* kPrefix = "korvaneombrix_";
constexpr const char* kProviderName = "korvaneombrix";

// The description sits in a YAML block indented by two spaces, and only its first line gets that
// indent. It must therefore be a single line, which both LeadingComment and the fallback sentences
// provide.
std::string FrontMatter(const std::string& title, const std::string& description) {
  return "---\npage_title: \"" + title + "\"\nsubcategory: \"\"\ndescription: |-\n  " +
         description + "\n---\n\n";
}

// Trailing newlines are cut so that the closing fence follows the last line of text directly,
// however the example file ends.
std::string Fenced(const std::string& lang, std::string body) {
  while (!body.empty() && body.back() == '\n') body.pop_back();
  return "```" + lang + "\n" + body + "\n```\n";
}

// The search resumes after the inserted text, so a replacement that contains its own marker is not
// expanded again and cannot loop forever.
std::string Replace(std::string text, const std::string& marker, const std::string& with) {
  for (size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + with.size()))
    text.replace(at, marker.size(), with);
  return text;
}

// The page of one resource type or data source.
std::string TypePage(const std::string& name, const plugin::Resource& r, bool resource,
                     const std::string& source_dir, std::vector<std::string>* warnings) {
  const std::string kind_dir = resource ? "resources" : "data-sources";
  const std::string label = resource ? "Resource" : "Data Source";
  const Example ex = LoadExample(source_dir, kind_dir, name);
  std::string description = ex.config ? LeadingComment(*ex.config) : "";
  if (description.empty()) {
    description = resource ? "Manages a `" + name + "`." : "Reads a `" + name + "`.";
    // Warns only when the example exists but has no usable comment; a missing example gets its own
    // warning further down, so one type does not produce both.
    if (ex.config)
      warnings->push_back(name + " (" + label +
                          "): no leading comment in its example to describe it");
  }
  std::string out = FrontMatter(name + " " + label + " - " + kProviderName, description);
  out += "# " + name + " (" + label + ")\n\n" + description + "\n\n";
  if (ex.config) {
    out += "## Example Usage\n\n" + Fenced("terraform", *ex.config) + "\n";
  } else {
    warnings->push_back(name + " (" + label + "): no example under examples/" + kind_dir + "/" +
                        name + "/");
  }
  const auto kind = resource ? PageKind::Resource : PageKind::DataSource;
  // Resources go through ServedSchema because their page also covers what is not in the plain
  // schema map, such as the `timeouts` block; data sources are rendered from their map as it is.
  out += RenderSchema(resource ? plugin::ServedSchema(r) : r.schema, kind, name, warnings);
  if (!resource) return out;
  out += "\n## Import\n\n";
  if (!r.importer) return out + "This type cannot be imported.\n";
  // An importable type without a script still gets a sentence, so the section is never left empty.
  if (!ex.import) {
    warnings->push_back(name + ": imports, but its example has no import.sh");
    return out + "This type can be imported by its identifier.\n";
  }
  // The script's leading comment says what the identifier is; it goes above the commands.
  const std::string note = LeadingComment(*ex.import);
  std::string commands;
  bool leading = true;
  std::istringstream in(*ex.import);
  for (std::string line; std::getline(in, line);) {
    // Skips comments and blank lines only up to the first command; later ones belong to the script
    // and stay. For a script with two comment lines, a blank line and one `terraform import` line,
    // just that last line is fenced, and the comment appears above it as prose.
    if (leading && (line.rfind("#", 0) == 0 || line.empty())) continue;
    leading = false;
    commands += line + "\n";
  }
  return out + (note.empty() ? "" : note + "\n\n") +
         "Import is supported using the following syntax:\n\n" + Fenced("shell", commands);
}

std::string TypeList(const std::map<std::string, std::shared_ptr<plugin::Resource>>& reg,
                     const std::string& dir) {
  std::string out;
  for (const auto& [name, r] : reg)
    out += "- [`" + name + "`](" + dir + "/" + PageFileName(name) + ")\n";
  return out.empty() ? "(none)\n" : out;
}

std::string IndexPage(const plugin::Provider& p, const std::string& source_dir,
                      std::vector<std::string>* warnings) {
  const std::string tmpl_path = source_dir + "/tools/docgen/index.md.tmpl";
  auto tmpl = ReadFile(tmpl_path);
  if (!tmpl) {
    warnings->push_back("no index template at " + tmpl_path);
    // The fallback holds the same four markers that are replaced below, so the rest of the
    // function need not know which template it got.
    tmpl = "# korvaneombrix Provider\n\n{{example}}\n{{schema}}\n{{resources}}\n{{data_sources}}";
  }
  const Example ex = LoadExample(source_dir, "provider", "");
  std::string example;
  if (ex.config) {
    example = "## Example Usage\n\n" + Fenced("terraform", *ex.config);
  } else {
    warnings->push_back("provider: no examples/provider/provider.tf");
  }
  // The replacements run one after another on the growing text, so a later marker that occurs in
  // an inserted example would be filled in as well.
  std::string out = Replace(*tmpl, "{{example}}", example);
  out =
      Replace(out, "{{schema}}", RenderSchema(p.schema, PageKind::Provider, "provider", warnings));
  out = Replace(out, "{{resources}}", TypeList(p.resources, "resources"));
  return Replace(out, "{{data_sources}}", TypeList(p.data_sources, "data-sources"));
}

}  // namespace

std::string PageFileName(const std::string& type_name) {
  const std::string prefix = kPrefix;
  // The prefix must be at the start and something must follow it: `korvaneombrix_cluster` becomes
  // `cluster.md`, while `other_cluster` keeps its full name.
  const bool prefixed = type_name.rfind(prefix, 0) == 0 && type_name.size() > prefix.size();
  return (prefixed ? type_name.substr(prefix.size()) : type_name) + ".md";
}

Pages BuildPages(const plugin::Provider& p, const std::string& source_dir,
                 std::vector<std::string>* warnings) {
  Pages pages;
  pages["index.md"] = IndexPage(p, source_dir, warnings);
  for (const auto& [name, r] : p.resources)
    if (r)
      pages["resources/" + PageFileName(name)] = TypePage(name, *r, true, source_dir, warnings);
  for (const auto& [name, r] : p.data_sources)
    if (r)
      pages["data-sources/" + PageFileName(name)] = TypePage(name, *r, false, source_dir, warnings);
  return pages;
}

}  // namespace docgen
