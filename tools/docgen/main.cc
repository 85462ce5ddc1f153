// ko-docgen: writes the reference pages under docs/ from the provider definition and the example
// files, or with --check reports every page that differs from what it would write.
#include <iostream>
#include <string>
#include <vector>

#include "korvaneombrix/provider.h"
#include "tools/docgen/docs_dir.h"
#include "tools/docgen/pages.h"

namespace {

// Parses the command line, builds the pages in memory and then either compares them with the docs
// folder or writes them. The exit code is 0 on success, 1 when pages are out of date or cannot be
// written, and 2 for a bad command line.
int Usage() {
  std::cerr << "usage: ko-docgen --source-dir DIR [--docs-dir DIR] [--check]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source_dir, docs_dir;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--check") {
      check = true;
    } else if ((a == "--source-dir" || a == "--docs-dir") && i + 1 < argc) {
      (a == "--source-dir" ? source_dir : docs_dir) = argv[++i];
    } else {
      return Usage();
    }
  }
  if (source_dir.empty()) return Usage();
  if (docs_dir.empty()) docs_dir = source_dir + "/docs";

  const auto provider = korvaneombrix::Provider();
  std::vector<std::string> warnings;
  const docgen::Pages pages = docgen::BuildPages(*provider, source_dir, &warnings);
  // Check mode returns before anything is written, and it does not print the warnings.
  if (check) {
    const auto problems = docgen::CheckDocs(docs_dir, pages);
    if (problems.empty()) {
      std::cout << "docs: " << pages.size() << " pages are current\n";
      return 0;
    }
    for (const auto& p : problems) std::cerr << "docs: " << p << "\n";
    std::cerr << "docs: run `make docs` to regenerate the reference pages\n";
    return 1;
  }
  for (const auto& w : warnings) std::cerr << "docs: warning: " << w << "\n";
  std::vector<std::string> changes;
  std::string error;
  const bool ok = docgen::WriteDocs(docs_dir, pages, &changes, &error);
  // Printed before the error, so changes made ahead of a failed write are still reported.
  for (const auto& c : changes) std::cout << "docs: " << c << "\n";
  if (!ok) std::cerr << "docs: " << error << "\n";
  return ok ? 0 : 1;
}
