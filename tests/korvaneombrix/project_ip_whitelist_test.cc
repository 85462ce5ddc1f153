// korvaneombrix_project_ip_whitelist: set identity, validators and the lifecycle
// through the plugin protocol against the emulator.
#include <gtest/gtest.h>

#include "korvaneombrix/network_cidr.h"
#include "korvaneombrix/project_ip_whitelist.h"
#include "korvaneombrix/state_id.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using korvaneombrix::filterParamsHash;

// Checks the whitelist resource on three levels: the hash that decides which set elements are the
// same, the CIDR validator called directly, and the whole resource driven through ProviderHarness.
// The fixture creates a project first, because each whitelist belongs to one, and the tests build
// their configs around its id. One resource object stands for a group of entries, so the tests
// compare the number of requests with the number of entries. The journal is cleared before a step
// whose requests are counted, to keep earlier traffic out of the counts.
const char* kType = "korvaneombrix_project_ip_whitelist";

// Sets all three keys, with "" for an unused one, as the hash tests need. ConfigBlock below leaves
// unused keys out instead, so that they become null in a config.
Value Block(const std::string& cidr, const std::string& ip, const std::string& comment = "") {
  return ValueMap{{"cidr_block", cidr}, {"ip_address", ip}, {"comment", comment}};
}

TEST(WhitelistSetHash, DistinctNetworksStayDistinct) {
  // Blocks that differ only in their prefix length are different networks.
  EXPECT_NE(filterParamsHash(Block("10.0.0.0/16", "")), filterParamsHash(Block("10.0.0.0/24", "")));
  // The same network written differently, or with another comment, is one element.
  EXPECT_EQ(filterParamsHash(Block("2001:db8:0:0::/32", "")),
            filterParamsHash(Block("2001:db8::/32", "")));
  EXPECT_EQ(filterParamsHash(Block("10.0.0.0/16", "", "a")),
            filterParamsHash(Block("10.0.0.0/16", "", "b")));
  // An address wins over a block; an address is hashed as written; junk hashes as <nil>.
  EXPECT_EQ(filterParamsHash(Block("10.0.0.0/16", "1.2.3.4")),
            filterParamsHash(Block("", "1.2.3.4")));
  // An empty block and an unparsable one end in the same hash, so they count as one element.
  EXPECT_EQ(filterParamsHash(Block("", "")), filterParamsHash(Block("junk", "")));
}

TEST(WhitelistValidators, NetworkCIDR) {
  // The factory returns a callable that takes a value and an attribute name; the name turns up in
  // the messages expected below.
  auto validate = korvaneombrix::validateNetworkCIDR();
  struct Case {
    Value in;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"10.1.0.0/16", ""},
      {"2001:db8::/32", ""},
      {"0.0.0.0/0", ""},
      {"10.1.2.3/16",
       "expected cidr_block to contain a valid network CIDR, expected 10.1.0.0/16, got "
       "10.1.2.3/16"},
      {"10.1.0.0/33",
       "expected cidr_block to contain a valid CIDR, got: 10.1.0.0/33 with err: invalid CIDR "
       "address: 10.1.0.0/33"},
      {"10.1.0.0",
       "expected cidr_block to contain a valid CIDR, got: 10.1.0.0 with err: invalid CIDR "
       "address: 10.1.0.0"},
      {Value(3), "expected type of cidr_block to be string"},
  };
  for (const auto& c : cases) {
    auto r = validate(c.in, "cidr_block");
    // Only the first error is compared; the check for an empty list keeps errors[0] from being
    // read when there is none.
    EXPECT_EQ(r.errors.empty() ? "" : r.errors[0].message(), c.err) << Show(c.in);
  }
}

// Holds a running harness and the id of a project created for the test; the project must exist
// before any whitelist config can name it.
class WhitelistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
    Diags d;
    // CreateProject answers "" on failure, so the diagnostics have to be checked before the id is
    // used.
    project = h->CreateProject("wl", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  Value WhitelistConfig(ValueList blocks) {
    return h->Config(kType, {{"project_id", project}, {"whitelist", blocks}});
  }
  // Drops empty arguments so that Config fills them with null, the way a host sends attributes
  // that the user did not write.
  ValueMap ConfigBlock(const std::string& cidr, const std::string& ip, const std::string& comment) {
    ValueMap m;
    if (!cidr.empty()) m["cidr_block"] = cidr;
    if (!ip.empty()) m["ip_address"] = ip;
    if (!comment.empty()) m["comment"] = comment;
    return m;
  }
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

// Takes three entries through create, refresh, plan, import and destroy, then checks what refresh
// and import say once the entries are gone.
TEST_F(WhitelistTest, Lifecycle) {
  Value config = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wide"),
                                  ConfigBlock("10.0.0.0/24", "", "narrow"),
                                  ConfigBlock("", "192.0.2.7", "one host")});
  ASSERT_TRUE(h->Validate(kType, config).ok());
  // Drops the requests made while the fixture created its project.
  h->emulator().ClearJournal();
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  // One POST carries all three entries as one JSON array.
  auto posts = h->Requests("POST", "groups/*/whitelist");
  ASSERT_EQ(posts.size(), 1u);
  auto body = nlohmann::json::parse(posts[0]["body"].get<std::string>());
  ASSERT_TRUE(body.is_array());
  EXPECT_EQ(body.size(), 3u) << body.dump();
  EXPECT_EQ(Attr(created.state, "whitelist").as_list().size(), 3u) << Show(created.state);

  // The identifier names the project and every entry key.
  auto ids = korvaneombrix::decodeStateID(Attr(created.state, "id").as_string());
  // The id decodes to named parts. The entries part is searched for each key instead of compared
  // whole, so the test does not depend on how the keys are joined or ordered.
  EXPECT_EQ(ids["project_id"], project);
  for (const char* key : {"10.0.0.0/16", "10.0.0.0/24", "192.0.2.7"})
    EXPECT_NE(ids["entries"].find(key), std::string::npos) << ids["entries"];
  // A CIDR block travels escaped as one path segment.
  EXPECT_FALSE(h->Requests("GET", "groups/*/whitelist/10.0.0.0%2F16").empty());

  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  PlanResult again = h->Plan(kType, refreshed.state, config, refreshed.priv);
  ASSERT_TRUE(again.diags.ok()) << again.diags.text();
  // A plan equal to the state it started from means that the provider wants no change after a
  // refresh.
  EXPECT_EQ(again.planned, refreshed.state) << Show(again.planned) << "\n" << Show(refreshed.state);
  EXPECT_TRUE(again.requires_replace.empty());

  // A changed comment replaces the group.
  Value changed = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wider"),
                                   ConfigBlock("10.0.0.0/24", "", "narrow"),
                                   ConfigBlock("", "192.0.2.7", "one host")});
  PlanResult replan = h->Plan(kType, refreshed.state, changed, refreshed.priv);
  ASSERT_TRUE(replan.diags.ok()) << replan.diags.text();
  // Only the presence of a replacement path is checked, since the path may point into a set
  // element.
  EXPECT_FALSE(replan.requires_replace.empty());

  // Import by project id takes over every entry of the project.
  StateResult imported = h->Import(kType, project);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  // Presented passes both states through the provider's own presentation of each attribute, so the
  // comparison is made on that form and not on the raw state.
  EXPECT_EQ(h->Presented(kType, imported.state), h->Presented(kType, refreshed.state));
  PlanResult after_import = h->Plan(kType, imported.state, config, imported.priv);
  ASSERT_TRUE(after_import.diags.ok()) << after_import.diags.text();
  EXPECT_EQ(after_import.planned, imported.state);
  EXPECT_TRUE(after_import.requires_replace.empty());
  // The id built by the import must decode to the same project and entries as the one built by the
  // create.
  EXPECT_EQ(korvaneombrix::decodeStateID(Attr(imported.state, "id").as_string()), ids);

  // Cleared so that the DELETE counts below belong to this destroy alone: three in total, one of
  // them for the /24 block.
  h->emulator().ClearJournal();
  StateResult destroyed = h->Destroy(kType, refreshed.state, refreshed.priv);
  ASSERT_TRUE(destroyed.diags.ok()) << destroyed.diags.text();
  EXPECT_TRUE(destroyed.state.is_null());
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/*").size(), 3u);
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/10.0.0.0%2F24").size(), 1u);

  // Every entry gone: refresh fails and keeps the object; an empty import fails at its read.
  StateResult stale = h->Read(kType, refreshed.state, refreshed.priv);
  EXPECT_TRUE(stale.diags.Has("error getting project IP whitelist information: "))
      << stale.diags.text();
  StateResult empty = h->Import(kType, project);
  EXPECT_TRUE(empty.diags.Has("whiteListEntry is invalid because must be set"))
      << empty.diags.text();
  // An identifier that names no project fails in the importer's list call.
  StateResult unknown = h->Import(kType, "no-such-project");
  EXPECT_TRUE(
      unknown.diags.Has("Couldn't import ip whitelist [] in project_id no-such-project, "
                        "error: "))
      << unknown.diags.text();
  EXPECT_TRUE(unknown.diags.Has("404")) << unknown.diags.text();
}

// The fault hits the second of the three configured entries; the point is that one failure neither
// hides itself nor stops the other deletions.
TEST_F(WhitelistTest, FailedDeleteOfOneEntryIsReported) {
  Value config =
      WhitelistConfig({ConfigBlock("10.0.0.0/16", "", ""), ConfigBlock("", "192.0.2.7", ""),
                       ConfigBlock("198.51.100.0/24", "", "")});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  std::string err;
  ASSERT_TRUE(h->emulator().AddFault({{"method", "DELETE"},
                                      {"path", "groups/*/whitelist/192.0.2.7"},
                                      {"status", 500},
                                      {"json", {{"detail", "boom"}}}},
                                     &err))
      << err;
  // Three DELETE requests are expected after this point, the refused one included, because the
  // journal records requests and not successes.
  h->emulator().ClearJournal();
  StateResult destroyed = h->Destroy(kType, created.state, created.priv);
  EXPECT_TRUE(destroyed.diags.Has("error deleting project IP whitelist: "))
      << destroyed.diags.text();
  // The others were still deleted; the object stays as it was.
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/*").size(), 3u);
  EXPECT_EQ(destroyed.state, created.state) << Show(destroyed.state);
  // A fresh import asks the service what is left, independently of the state that the failed
  // destroy returned.
  StateResult left = h->Import(kType, project);
  ASSERT_TRUE(left.diags.ok()) << left.diags.text();
  // Must be fatal, since the next check reads element 0.
  ASSERT_EQ(Attr(left.state, "whitelist").as_list().size(), 1u) << Show(left.state);
  EXPECT_EQ(Attr(Attr(left.state, "whitelist").as_list()[0], "ip_address").as_string(),
            "192.0.2.7");
}

// Shows that the validators are attached to the nested attributes of the schema: the same kind of
// message has to come back as a diagnostic of the validate call.
TEST_F(WhitelistTest, ValidationThroughTheProtocol) {
  Diags d = h->Validate(kType, WhitelistConfig({ConfigBlock("10.1.2.3/16", "", "x")}));
  EXPECT_TRUE(d.Has("expected cidr_block to contain a valid network CIDR, expected 10.1.0.0/16"))
      << d.text();
  // The first octet, 300, is above the maximum of 255.
  d = h->Validate(kType, WhitelistConfig({ConfigBlock("", "300.1.1.1", "x")}));
  EXPECT_TRUE(d.Has("expected ip_address to contain a valid IP, got: 300.1.1.1")) << d.text();
}

}  // namespace
}  // namespace kotest
