// Schema maps to reference lists: one line per attribute with its flags, kind and description,
// and a section of its own for each nested block or object attribute.
#include "tools/docgen/schema_doc.h"

#include <cstdio>

#include "plugin/schema_convert.h"
#include "plugin/type.h"
#include "plugin/write_only.h"

namespace docgen {
namespace {

using plugin::Kind;
using plugin::Schema;
using plugin::SchemaMap;
using plugin::Shape;

// Turns a schema map into Markdown lists of arguments and read-only attributes, followed by a
// section for each nested schema. RenderSchema drives a Renderer, which settles the role of each
// entry, writes its line and queues any nested schema it meets. The queue is worked through after
// the top level and may grow while that happens, so deeper levels need no recursion. Whether the
// parent is read-only is passed down the whole way, since it overrides the flags of everything
// inside.
std::string KindName(Kind k) {
  switch (k) {
    case Kind::Bool:
      return "Boolean";
    case Kind::Int:
    case Kind::Float:
      return "Number";
    case Kind::String:
      return "String";
    case Kind::List:
      return "List";
    case Kind::Map:
      return "Map";
    case Kind::Set:
      return "Set";
  }
  return "String";
}

// A list or set of objects that the user may write: the host takes it in block syntax
// (`roles { ... }`), so the page calls it a block, though left out it keeps the service's value.
bool WrittenAsBlocks(const Schema& s, bool read_only_parent) {
  return plugin::IsObjectAttr(plugin::ShapeOf(s)) && s.optional && !read_only_parent;
}

// The kind as the page shows it: "String", "List of String", "Block List", "Set of Object".
std::string TypeName(const Schema& s, bool read_only_parent) {
  // Checked before the shape, because an optional object attribute would otherwise be shown as
  // `List of Object` or `Set of Object`, although the user writes it as a block.
  if (WrittenAsBlocks(s, read_only_parent))
    return s.type == Kind::List ? "Block List" : "Block Set";
  switch (plugin::ShapeOf(s)) {
    case Shape::Primitive:
      return KindName(s.type);
    case Shape::Collection: {
      // The element is either a plain kind or a nested resource; when it holds no plain kind, the
      // text falls back to String.
      const Kind* e = std::get_if<Kind>(&s.elem);
      return KindName(s.type) + " of " + KindName(e ? *e : Kind::String);
    }
    case Shape::ResourceMap:
      return "Map of String";
    case Shape::BlockList:
      return "Block List";
    case Shape::BlockSet:
      return "Block Set";
    case Shape::ObjectList:
      return "List of Object";
    case Shape::ObjectSet:
      return "Set of Object";
  }
  return "String";
}

// Where the attribute goes, as the host sees it.
enum class Role { Required, Optional, ReadOnly };

Role RoleOf(const Schema& s, bool read_only_parent) {
  // Must come first: below a read-only parent, even a field marked required is something the user
  // can only read.
  if (read_only_parent) return Role::ReadOnly;
  const Shape sh = plugin::ShapeOf(s);
  // Decided by `optional` alone: the test's `grant` is optional and computed and becomes an
  // argument, while `history` is only computed and becomes an attribute.
  if (plugin::IsObjectAttr(sh)) return s.optional ? Role::Optional : Role::ReadOnly;
  // A block at this point is always an argument, required or optional, whatever its computed flag
  // says.
  if (plugin::IsBlock(sh)) return s.required ? Role::Required : Role::Optional;
  // An attribute that is required in the schema but presented as optional falls through to the
  // next line and is listed as optional.
  if (s.required && !plugin::PresentedOptional(s)) return Role::Required;
  if (plugin::PresentedOptional(s)) return Role::Optional;
  return Role::ReadOnly;
}

// Adds a full stop where closing punctuation is missing, because further sentences may follow on
// the same line: `Access token` becomes `Access token.`, and an empty text stays empty.
std::string Sentence(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty() && text.back() != '.' && text.back() != '?' && text.back() != '!') text += '.';
  return text;
}

// One nested section still to be written: its anchor, title and schema.
struct Pending {
  std::string anchor, title;
  // Not owned: it points into the provider's nested resources, which have to outlive the
  // rendering.
  const SchemaMap* schema;
  bool read_only;
};

struct Renderer {
  PageKind kind;
  std::string where;
  std::vector<std::string>* warnings;
  std::vector<Pending> pending;

  std::string Item(const std::string& name, const Schema& s, Role role, bool read_only_parent,
                   const std::string& path) {
    std::string flags;
    if (role == Role::Required) flags = "Required, ";
    if (role == Role::Optional) flags = "Optional, ";
    flags += TypeName(s, read_only_parent);
    if (s.required && plugin::IsBlock(plugin::ShapeOf(s))) flags += ", at least one";
    if (s.sensitive) flags += ", Sensitive";
    if (s.write_only) flags += ", Write-only";
    // Left out for read-only entries and outside resource pages, even if the schema sets the flag.
    if (s.force_new && role != Role::ReadOnly && kind == PageKind::Resource)
      flags += ", Forces new resource";
    std::string line = "- `" + name + "` (" + flags + ")";
    if (s.description.empty()) {
      // Uses the full dotted path, so a nested field can be told from one of the same name
      // elsewhere.
      warnings->push_back(where + ": `" + path + "` has no description");
    } else {
      line += " " + Sentence(s.description);
    }
    if (s.write_only)
      line +=
          std::string(" Write-only: sent to the service, never kept in the plan or the state; ") +
          "it accepts ephemeral values and needs " + plugin::kWriteOnlyHosts + ".";
    if (role != Role::ReadOnly && s.default_value)
      line += " Defaults to `" + FormatDefault(*s.default_value) + "`.";
    // Object attributes are excluded, so `grant`, though optional and computed, relies on its own
    // description to say this.
    if (role == Role::Optional && s.computed && !plugin::IsObjectAttr(plugin::ShapeOf(s)))
      line += " Filled in from the service when left out.";
    if (const plugin::Resource* nested = plugin::NestedResource(s)) {
      const bool object_attr =
          !plugin::IsBlock(plugin::ShapeOf(s)) && !WrittenAsBlocks(s, read_only_parent);
      std::string anchor = object_attr ? "nestedatt--" : "nestedblock--";
      // Dots become double dashes, so a block `b` inside `rule` gets `nestedblock--rule--b`. The
      // section heading reuses this stored anchor, which keeps link and target the same.
      for (char c : path) anchor += c == '.' ? std::string("--") : std::string(1, c);
      line += " See [below for nested schema](#" + anchor + ").";
      // Read-only carries on to all deeper levels once one level has it.
      const bool nested_read_only = read_only_parent || role == Role::ReadOnly;
      pending.push_back({anchor, path, &nested->schema, nested_read_only});
    }
    return line + "\n";
  }

  // The items of one schema map, split into arguments and read-only attributes.
  void Items(const SchemaMap& m, bool read_only_parent, const std::string& path_prefix,
             std::string* args, std::string* attrs) {
    for (const auto& [name, s] : m) {
      const Role role = RoleOf(s, read_only_parent);
      const std::string line = Item(name, s, role, read_only_parent, path_prefix + name);
      (role == Role::ReadOnly ? *attrs : *args) += line;
    }
  }
};

std::string IdLine(PageKind kind) {
  if (kind == PageKind::Resource)
    return "- `id` (String) The identifier the provider records in the state for this object.\n";
  return "- `id` (String) The identifier the provider gives this data source's result.\n";
}

}  // namespace

std::string FormatDefault(const plugin::Value& v) {
  using VK = plugin::Value::Kind;
  switch (v.kind()) {
    case VK::Bool:
      return v.as_bool() ? "true" : "false";
    case VK::Int:
      return std::to_string(v.as_int());
    case VK::Float: {
      char buf[64];
      // Six significant digits at most, without trailing zeros: 0.5 gives `0.5` and 1000000.0
      // gives `1e+06`.
      std::snprintf(buf, sizeof buf, "%g", v.as_float());
      return buf;
    }
    case VK::String:
      return "\"" + v.as_string() + "\"";
    case VK::List: {
      std::string out = "[";
      // A length above one means that something follows the opening bracket, so a comma is due; 1
      // and 2 give `[1, 2]`, and an empty list gives `[]`.
      for (const auto& e : v.as_list()) out += (out.size() > 1 ? ", " : "") + FormatDefault(e);
      return out + "]";
    }
    case VK::Map: {
      std::string out = "{";
      for (const auto& [k, e] : v.as_map())
        out += (out.size() > 1 ? ", " : "") + k + " = " + FormatDefault(e);
      return out + "}";
    }
    case VK::Null:
    case VK::Unknown:
      break;
  }
  return "null";
}

std::string RenderSchema(const plugin::SchemaMap& m, PageKind kind, const std::string& where,
                         std::vector<std::string>* warnings) {
  Renderer r{kind, where, warnings, {}};
  std::string args, attrs;
  r.Items(m, false, "", &args, &attrs);
  // A schema that defines `id` itself keeps its own line; otherwise a standard one is put first.
  // Provider pages have no attribute section and so need none.
  if (kind != PageKind::Provider && !m.count("id")) attrs = IdLine(kind) + attrs;

  std::string out = "## Argument Reference\n\n";
  out +=
      args.empty()
          ? "This " + std::string(kind == PageKind::DataSource ? "data source" : "type") +
                " takes no arguments.\n"
          : (kind == PageKind::Provider ? "" : "The following arguments are supported:\n\n") + args;
  if (kind != PageKind::Provider) {
    out +=
        "\n## Attribute Reference\n\nIn addition to the arguments above, these attributes are "
        "exported:\n\n" +
        attrs;
  }
  // Nested sections in the order they were met; each may add sections of its own.
  for (size_t i = 0; i < r.pending.size(); ++i) {
    // A copy, not a reference: Items may append to `pending`, and a reallocation would leave a
    // reference dangling. The loop counts by index for the same reason.
    const Pending p = r.pending[i];
    std::string nargs, nattrs;
    // The title is the full path of the section, so adding a dot gives names such as `rule.port`
    // for warnings and deeper anchors.
    r.Items(*p.schema, p.read_only, p.title + ".", &nargs, &nattrs);
    out += "\n<a id=\"" + p.anchor + "\"></a>\n### Nested Schema for `" + p.title + "`\n\n";
    if (!nargs.empty()) out += "Arguments:\n\n" + nargs;
    if (!nargs.empty() && !nattrs.empty()) out += "\n";
    if (!nattrs.empty()) out += "Read-only attributes:\n\n" + nattrs;
  }
  return out;
}

}  // namespace docgen
