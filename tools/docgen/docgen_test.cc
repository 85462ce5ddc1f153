// The generator on a small provider: what each page says about the schema, examples that are
// present or missing, and the check that catches a stale docs/ folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tools/docgen/docs_dir.h"
#include "tools/docgen/pages.h"

namespace fs = std::filesystem;
using plugin::Kind;

namespace {

// Exercises the page builder and the docs/ comparison on an in-memory provider with one resource
// and one data source that share a type name. Each fixture test gets its own temporary source tree
// holding examples for the resource and the provider but none for the data source. BuildPages
// turns provider and tree into a map of page texts, and the tests search those texts and the
// collected warnings for exact fragments. The last fixture test goes on to CheckDocs and
// WriteDocs, whose steps build on the folder state left by the previous ones.
std::shared_ptr<plugin::Provider> WidgetProvider() {
  auto p = std::make_shared<plugin::Provider>();
  p->schema["token"] = {
      .type = Kind::String, .optional = true, .sensitive = true, .description = "Access token"};

  // One nested schema serves `rule`, `grant` and `history` below, so the same fields are rendered
  // under a plain block, an optional computed attribute and a read-only one. Under `history` even
  // the required `port` has to come out as read-only.
  auto rule = std::make_shared<plugin::Resource>();
  rule->schema["port"] = {.type = Kind::Int, .required = true, .description = "Port opened."};
  rule->schema["label"] = {.type = Kind::String, .computed = true, .description = "Given label."};

  auto w = std::make_shared<plugin::Resource>();
  w->schema["name"] = {.type = Kind::String,
                       .required = true,
                       .force_new = true,
                       .description = "Name of the widget."};
  // The default is an integer value, so the page shows it bare, as `3`; a string default would
  // appear in double quotes.
  w->schema["size"] = {.type = Kind::Int,
                       .optional = true,
                       .default_value = plugin::Value(3),
                       .description = "Size of the widget."};
  w->schema["secret"] = {.type = Kind::String,
                         .optional = true,
                         .sensitive = true,
                         .description = "Secret of the widget."};
  w->schema["secret_wo"] = {.type = Kind::String,
                            .optional = true,
                            .sensitive = true,
                            .write_only = true,
                            .description = "Secret of the widget, never stored."};
  w->schema["tags"] = {.type = Kind::Set,
                       .optional = true,
                       .elem = Kind::String,
                       .description = "Tags of the widget."};
  w->schema["rule"] = {
      .type = Kind::List, .optional = true, .elem = rule, .description = "Firewall rules."};
  // Optional and computed: an attribute for the host, written in block syntax.
  w->schema["grant"] = {.type = Kind::Set,
                        .optional = true,
                        .computed = true,
                        .elem = rule,
                        .description = "Grants, kept as the service has them when left out."};
  w->schema["history"] = {
      .type = Kind::List, .computed = true, .elem = rule, .description = "Past rules."};
  w->schema["state"] = {.type = Kind::String, .computed = true, .description = "Lifecycle state."};
  // A non-null importer is what makes the page go on to the import commands; without one it says
  // that the type cannot be imported.
  w->importer = plugin::ImportStatePassthrough;
  // Only the resource's own timeouts are set here, not a schema entry, yet the page is expected to
  // list a `timeouts` block with a nested section.
  w->timeouts = {{"create", std::chrono::minutes(30)}};
  p->resources["korvaneombrix_widget"] = w;

  auto ds = std::make_shared<plugin::Resource>();
  ds->schema["name"] = {.type = Kind::String, .required = true, .description = "Name looked up."};
  // Left without a description on purpose of the warning test, which looks for `size` among the
  // warnings.
  ds->schema["size"] = {.type = Kind::Int, .computed = true};
  p->data_sources["korvaneombrix_widget"] = ds;
  return p;
}

class DocgenTest : public ::testing::Test {
 protected:
  // The folder name joins the run's seed and the test's name, so tests of one run do not share a
  // tree. The same seed can come up again in a later run, hence the removal of leftovers before
  // anything is written.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("docgen-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    // Two comment lines and then a blank one: the two are joined into the page's description,
    // while the whole file, comment included, is quoted as the example.
    Write("examples/resources/korvaneombrix_widget/resource.tf",
          "# A widget of a project.\n# Second line.\n\nresource \"korvaneombrix_widget\" \"w\" {\n"
          "  name = \"a\"\n}\n");
    Write("examples/resources/korvaneombrix_widget/import.sh",
          "# A widget is imported by its name;\n# its secret is not.\n\n"
          "terraform import korvaneombrix_widget.w {name}\n");
    Write("examples/provider/provider.tf", "provider \"korvaneombrix\" {}\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // An output stream does not create folders, so the parents are made first. The stream is a
  // temporary, closed at the end of its statement, so the text is on disk before a test reads it
  // back.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }

  // The provider is made anew for each call and released when the call ends; this is fine because
  // the returned pages are plain strings. No index template is written to the tree, so the index
  // comes from the built-in fallback and adds a warning.
  docgen::Pages Build(std::vector<std::string>* warnings) {
    return docgen::BuildPages(*WidgetProvider(), root_.string(), warnings);
  }

  fs::path root_;
};

TEST_F(DocgenTest, ResourcePageDescribesEveryArgumentAndAttribute) {
  std::vector<std::string> warnings;
  const auto pages = Build(&warnings);
  // Stops the test here if the page is absent, since the at() below would throw.
  ASSERT_TRUE(pages.count("resources/widget.md"));
  const std::string& page = pages.at("resources/widget.md");
  // Expectations rather than assertions, so one run reports every missing fragment. The fragments
  // include their newlines and punctuation: for `size` the line must end right after the default,
  // which also proves that no further flag or sentence was added.
  for (const char* want : {
           "page_title: \"korvaneombrix_widget Resource - korvaneombrix\"",
           "description: |-\n  A widget of a project. Second line.\n",
           "## Example Usage\n\n```terraform\n# A widget of a project.",
           "- `name` (Required, String, Forces new resource) Name of the widget.\n",
           "- `size` (Optional, Number) Size of the widget. Defaults to `3`.\n",
           "- `secret` (Optional, String, Sensitive) Secret of the widget.\n",
           "- `secret_wo` (Optional, String, Sensitive, Write-only) Secret of the widget, never "
           "stored. Write-only: sent to the service, never kept in the plan or the state; it "
           "accepts ephemeral values and needs OpenTofu 1.11 or later, or terraform 1.11 or "
           "later.\n",
           "- `tags` (Optional, Set of String) Tags of the widget.\n",
           "- `rule` (Optional, Block List) Firewall rules. See [below for nested "
           "schema](#nestedblock--rule).\n",
           "- `timeouts` (Optional, Block List)",
           "## Attribute Reference",
           "- `state` (String) Lifecycle state.\n",
           "<a id=\"nestedblock--rule\"></a>\n### Nested Schema for `rule`\n\nArguments:\n\n"
           "- `port` (Required, Number) Port opened.\n\nRead-only attributes:\n\n"
           "- `label` (String) Given label.\n",
           "### Nested Schema for `timeouts`",
           "- `grant` (Optional, Block Set) Grants, kept as the service has them when left out. "
           "See [below for nested schema](#nestedblock--grant).\n",
           "- `history` (List of Object) Past rules. See [below for nested "
           "schema](#nestedatt--history).\n",
           "## Import\n\nA widget is imported by its name; its secret is not.\n\n"
           "Import is supported using the following syntax:\n\n```shell\n"
           "terraform import korvaneombrix_widget.w {name}\n```\n",
       })
    EXPECT_NE(page.find(want), std::string::npos) << "missing: " << want << "\n--- page:\n" << page;
  // Read-only attributes are never listed among the arguments.
  EXPECT_LT(page.find("## Attribute Reference"), page.find("- `state`"));
}

TEST_F(DocgenTest, MissingExampleLeavesOutItsSectionsAndWarns) {
  std::vector<std::string> warnings;
  const auto pages = Build(&warnings);
  const std::string& page = pages.at("data-sources/widget.md");
  EXPECT_EQ(page.find("## Example Usage"), std::string::npos) << page;
  // The import section is missing because data sources never get one, not because the example is
  // absent.
  EXPECT_EQ(page.find("## Import"), std::string::npos) << page;
  // With no example there is no leading comment to quote, so the description falls back to the
  // generated sentence.
  EXPECT_NE(page.find("Reads a `korvaneombrix_widget`."), std::string::npos) << page;
  EXPECT_NE(page.find("- `name` (Required, String) Name looked up.\n"), std::string::npos) << page;
  // Matches a part of any warning, so the checks do not depend on the order of the warnings or on
  // the type name in front of them.
  auto warned = [&](const std::string& text) {
    for (const auto& w : warnings)
      if (w.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(warned("no example under examples/data-sources/korvaneombrix_widget/"));
  EXPECT_TRUE(warned("`size` has no description"));
}

TEST_F(DocgenTest, IndexHoldsProviderArgumentsAndLinksEveryPage) {
  std::vector<std::string> warnings;
  const auto pages = Build(&warnings);
  // The index, the resource and the data source. Both types map to `widget.md`, and only their
  // folders keep them from overwriting each other.
  ASSERT_EQ(pages.size(), 3u);
  const std::string& index = pages.at("index.md");
  for (const char* want : {"```terraform\nprovider \"korvaneombrix\" {}\n```",
                           "- `token` (Optional, String, Sensitive) Access token.\n",
                           "[`korvaneombrix_widget`](resources/widget.md)",
                           "[`korvaneombrix_widget`](data-sources/widget.md)"})
    EXPECT_NE(index.find(want), std::string::npos) << "missing: " << want << "\n" << index;
}

TEST_F(DocgenTest, CheckFindsMissingChangedAndStalePagesUntilWritten) {
  std::vector<std::string> warnings;
  const auto pages = Build(&warnings);
  const fs::path docs = root_ / "docs";
  // With no docs/ folder each page counts as missing, and the absent subfolders add no stale
  // pages, so the count is exactly that of the pages.
  EXPECT_EQ(docgen::CheckDocs(docs, pages).size(), pages.size());  // nothing written yet

  std::vector<std::string> changes;
  std::string error;
  ASSERT_TRUE(docgen::WriteDocs(docs, pages, &changes, &error)) << error;
  EXPECT_EQ(changes.size(), pages.size());
  EXPECT_TRUE(docgen::CheckDocs(docs, pages).empty());

  // Three different cases: a generated page that was altered, an unknown page in an owned folder,
  // and a page directly under docs/, which the search for stale pages does not visit.
  Write("docs/resources/widget.md", "hand edited\n");
  Write("docs/resources/gone.md", "a type that no longer exists\n");
  Write("docs/e2e.md", "not generated; left alone\n");
  const auto problems = docgen::CheckDocs(docs, pages);
  ASSERT_EQ(problems.size(), 2u);
  // The order is fixed by CheckDocs, which goes through the expected pages first and looks for
  // stale ones afterwards.
  EXPECT_EQ(problems[0], "docs/resources/widget.md differs from what the generator writes");
  EXPECT_EQ(problems[1], "docs/resources/gone.md documents no registered type");

  // WriteDocs appends to the list, so the three entries of the first write must go before the
  // comparison.
  changes.clear();
  ASSERT_TRUE(docgen::WriteDocs(docs, pages, &changes, &error)) << error;
  // Here the removal comes first, the reverse of the order in CheckDocs. The index and the data
  // source page are unchanged and so are not listed.
  EXPECT_EQ(changes, (std::vector<std::string>{"removed docs/resources/gone.md",
                                               "wrote docs/resources/widget.md"}));
  EXPECT_TRUE(docgen::CheckDocs(docs, pages).empty());
  EXPECT_TRUE(fs::exists(docs / "e2e.md"));
}

TEST(DocgenPageFileName, DropsOnlyTheProviderPrefix) {
  EXPECT_EQ(docgen::PageFileName("korvaneombrix_cluster"), "cluster.md");
  // A name that is nothing but the prefix is kept whole; stripping it would leave a file called
  // just `.md`.
  EXPECT_EQ(docgen::PageFileName("korvaneombrix_"), "korvaneombrix_.md");
  EXPECT_EQ(docgen::PageFileName("other_cluster"), "other_cluster.md");
}

}  // namespace
