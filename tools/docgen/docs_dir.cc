// Comparing and writing the generated pages under docs/.
#include "tools/docgen/docs_dir.h"

#include <fstream>

#include "tools/docgen/examples.h"

namespace fs = std::filesystem;

namespace docgen {
namespace {

// The folders whose every page the generator owns.
const char* const kOwnedDirs[] = {"resources", "data-sources"};

// Compares a docs/ folder with the generated pages and brings it into line with them. Both public
// functions use the same search for stale pages and the same byte-for-byte comparison, so what the
// check reports is what a write would change. Pages are matched by their path below docs/, with a
// forward slash as in the page map.
std::vector<std::string> StalePages(const fs::path& docs, const Pages& pages) {
  std::vector<std::string> stale;
  for (const char* dir : kOwnedDirs) {
    // With the error code, a folder that does not exist yet gives an empty range instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(docs / dir, ec)) {
      const std::string rel = std::string(dir) + "/" + e.path().filename().string();
      if (e.path().extension() == ".md" && !pages.count(rel)) stale.push_back(rel);
    }
  }
  return stale;
}

}  // namespace

std::vector<std::string> CheckDocs(const fs::path& docs, const Pages& pages) {
  std::vector<std::string> problems;
  for (const auto& [rel, text] : pages) {
    const auto have = ReadFile((docs / rel).string());
    if (!have) {
      problems.push_back("docs/" + rel + " is missing");
    } else if (*have != text) {
      problems.push_back("docs/" + rel + " differs from what the generator writes");
    }
  }
  for (const auto& rel : StalePages(docs, pages))
    problems.push_back("docs/" + rel + " documents no registered type");
  return problems;
}

bool WriteDocs(const fs::path& docs, const Pages& pages, std::vector<std::string>* changes,
               std::string* error) {
  for (const auto& rel : StalePages(docs, pages)) {
    std::error_code ec;
    fs::remove(docs / rel, ec);
    changes->push_back("removed docs/" + rel);
  }
  for (const auto& [rel, text] : pages) {
    const fs::path path = docs / rel;
    const auto have = ReadFile(path.string());
    // A current page is not touched, so it keeps its modification time and adds no entry to
    // `changes`.
    if (have && *have == text) continue;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Binary, like the read in ReadFile; newline translation would otherwise make a freshly
    // written page differ.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failure to create the folder or open the file also shows up here, as the stream is then
    // already in a failed state. Pages handled earlier stay written.
    if (!out.flush()) {
      *error = "cannot write " + path.string();
      return false;
    }
    changes->push_back("wrote docs/" + rel);
  }
  return true;
}

}  // namespace docgen
