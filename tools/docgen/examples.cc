// Example files: reading them and taking a page's description from the leading comment.
#include "tools/docgen/examples.h"

#include <fstream>
#include <sstream>

namespace docgen {

// Loads example files as raw bytes and extracts the comment paragraph that introduces them. An
// unreadable file becomes an empty optional, which lets callers tell it from a file that is empty.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

Example LoadExample(const std::string& source_dir, const std::string& kind,
                    const std::string& type_name) {
  Example e;
  if (kind == "provider") {
    e.config = ReadFile(source_dir + "/examples/provider/provider.tf");
    return e;
  }
  const std::string dir = source_dir + "/examples/" + kind + "/" + type_name + "/";
  e.config = ReadFile(dir + (kind == "resources" ? "resource.tf" : "data-source.tf"));
  if (kind == "resources") e.import = ReadFile(dir + "import.sh");
  return e;
}

std::string LeadingComment(const std::string& config) {
  std::istringstream in(config);
  std::string line, out;
  while (std::getline(in, line)) {
    // Even a blank first line ends the search, so the comment must start on line one.
    if (line.rfind("#", 0) != 0) break;
    std::string text = line.substr(1);
    // Drops a single space only; deeper indentation survives into the paragraph.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    if (text.empty()) break;  // a blank comment line ends the first paragraph
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

}  // namespace docgen
