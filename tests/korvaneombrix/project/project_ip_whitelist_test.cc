// korvaneombrix_project_ip_whitelist: set identity, validators and the lifecycle
// through the plugin protocol against the emulator.
#include <gtest/gtest.h>

#include <set>

#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/config.h"
#include "korvaneombrix/network/network_cidr.h"
#include "korvaneombrix/project/project_ip_whitelist.h"
#include "korvaneombrix/provider.h"
#include "plugin/msgpack_codec.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

using korvaneombrix::FilterParamsHash;

// Passed to each harness call, and also the key under which the provider registers the resource.
const char* kType = "korvaneombrix_project_ip_whitelist";

// Fields not given are empty strings here, not absent as in the fixture's ConfigBlock. These
// blocks go straight to the hash function and pass no validator.
Value Block(const std::string& cidr, const std::string& ip, const std::string& comment = "") {
  return ValueMap{{"cidr_block", cidr}, {"ip_address", ip}, {"comment", comment}};
}

TEST(WhitelistSetHash, DistinctNetworksStayDistinct) {
  // Blocks that differ only in their prefix length are different networks.
  EXPECT_NE(FilterParamsHash(Block("10.0.0.0/16", "")), FilterParamsHash(Block("10.0.0.0/24", "")));
  // The same network written differently, or with another comment, is one element.
  EXPECT_EQ(FilterParamsHash(Block("2001:db8:0:0::/32", "")),
            FilterParamsHash(Block("2001:db8::/32", "")));
  EXPECT_EQ(FilterParamsHash(Block("10.0.0.0/16", "", "a")),
            FilterParamsHash(Block("10.0.0.0/16", "", "b")));
  // An address wins over a block; an address is hashed as written; junk hashes as <nil>.
  EXPECT_EQ(FilterParamsHash(Block("10.0.0.0/16", "1.2.3.4")),
            FilterParamsHash(Block("", "1.2.3.4")));
  EXPECT_EQ(FilterParamsHash(Block("", "")), FilterParamsHash(Block("junk", "")));
}

TEST(WhitelistValidators, NetworkCIDR) {
  // The factory returns the actual check, which takes the value and the attribute name. The name
  // is passed in because it appears in the message.
  auto validate = korvaneombrix::ValidateNetworkCIDR();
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
    EXPECT_EQ(r.errors.empty() ? "" : r.errors[0].message(), c.err) << Show(c.in);
  }
}

class WhitelistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    // A fatal assertion returns from SetUp at once, which keeps the lines below from using a null
    // harness.
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("wl", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  Value WhitelistConfig(ValueList blocks) {
    return h->Config(kType, {{"project_id", project}, {"whitelist", blocks}});
  }
  // Empty arguments are left out of the map, so they reach the provider as null, like an attribute
  // that nobody wrote. An empty string would be a written value and would have to pass the
  // validators.
  ValueMap ConfigBlock(const std::string& cidr, const std::string& ip, const std::string& comment) {
    ValueMap m;
    if (!cidr.empty()) m["cidr_block"] = cidr;
    if (!ip.empty()) m["ip_address"] = ip;
    if (!comment.empty()) m["comment"] = comment;
    return m;
  }
  // The requests that changed the service since the journal was cleared, in order, as
  // "METHOD path" below the API base path.
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    for (const auto& r : h->emulator().Journal()) {
      const std::string method = r.value("method", "");
      // Reads are skipped, and so are requests that the journal does not mark as authenticated, so
      // the list holds only writes made with accepted credentials.
      if (!r.value("authenticated", false) || method == "GET") continue;
      // The base path is cut off by length: "/api/ombrix/v1.0/groups/X/whitelist" becomes
      // "groups/X/whitelist". A path shorter than the base would make substr throw.
      out.push_back(method + " " +
                    r.value("path", "").substr(std::string("/api/ombrix/v1.0/").size()));
    }
    return out;
  }
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

TEST_F(WhitelistTest, Lifecycle) {
  // Two blocks share an address and differ only in prefix length, so the run also shows that the
  // set, the request and the identifier keep them apart.
  Value config = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wide"),
                                  ConfigBlock("10.0.0.0/24", "", "narrow"),
                                  ConfigBlock("", "192.0.2.7", "one host")});
  ASSERT_TRUE(h->Validate(kType, config).ok());
  // A changed comment is an update in place; the import takes over every entry of the project.
  Value changed = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wider"),
                                   ConfigBlock("10.0.0.0/24", "", "narrow"),
                                   ConfigBlock("", "192.0.2.7", "one host")});
  // Filled by the create hook and compared by the import hook. Both capture it by reference, so it
  // is declared outside the call.
  korvaneombrix::StateIDValues ids;
  // Without this, requests made before the run could be counted by the create hook, which expects
  // exactly one POST.
  h->emulator().ClearJournal();
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = config,
       .change = {.config = changed},
       .import_id = project,
       .after_create =
           [&](LifecycleRun& r) {
             // One POST carries all three entries as one JSON array.
             auto posts = h->Requests("POST", "groups/*/whitelist");
             ASSERT_EQ(posts.size(), 1u);
             auto body = nlohmann::json::parse(posts[0]["body"].get<std::string>());
             ASSERT_TRUE(body.is_array());
             EXPECT_EQ(body.size(), 3u) << body.dump();
             EXPECT_EQ(Attr(r.created.state, "whitelist").as_list().size(), 3u)
                 << Show(r.created.state);
             // The identifier names the project and every entry key.
             ids = korvaneombrix::DecodeStateID(Attr(r.created.state, "id").as_string());
             EXPECT_EQ(ids["project_id"], project);
             for (const char* key : {"10.0.0.0/16", "10.0.0.0/24", "192.0.2.7"})
               EXPECT_NE(ids["entries"].find(key), std::string::npos) << ids["entries"];
             // A CIDR block travels escaped as one path segment.
             EXPECT_FALSE(h->Requests("GET", "groups/*/whitelist/10.0.0.0%2F16").empty());
           },
       .after_import =
           [&](LifecycleRun& r) {
             // Entry keys hold no comments, so the change from "wide" to "wider" does not alter
             // the identifier, and the imported group has to name the same entries.
             EXPECT_EQ(korvaneombrix::DecodeStateID(Attr(r.imported.state, "id").as_string()), ids);
             // Clearing here leaves only what follows in the journal, so the DELETE counts below
             // belong to the destroy.
             h->emulator().ClearJournal();
           }});
  ASSERT_TRUE(run.complete);
  // The destroy deletes each entry.
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/*").size(), 3u);
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/10.0.0.0%2F24").size(), 1u);

  // Every entry gone: refresh drops the object and a delete succeeds; an empty import fails at
  // its read.
  const StateResult& last = run.updated;
  // The state saved after the update still names all three entries, although the destroy has
  // removed them. That makes it the stale state of a resource deleted elsewhere.
  StateResult stale = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(stale.diags.ok()) << stale.diags.text();
  // A null state is how the protocol says that the object no longer exists.
  EXPECT_TRUE(stale.state.is_null()) << Show(stale.state);
  StateResult gone = h->Destroy(kType, last.state, last.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  StateResult empty = h->Import(kType, project);
  EXPECT_TRUE(empty.diags.Has("whiteListEntry is invalid because must be set"))
      << empty.diags.text();
  // An identifier that names no project fails in the importer's list call.
  const std::string nobody = "5f00000000000000000000ff";
  StateResult unknown = h->Import(kType, nobody);
  EXPECT_TRUE(
      unknown.diags.Has("Couldn't import ip whitelist [] in project_id " + nobody + ", error: "))
      << unknown.diags.text();
  EXPECT_TRUE(unknown.diags.Has("404")) << unknown.diags.text();
  // One that is not a project id at all is refused before any request, naming the form.
  h->emulator().ClearJournal();
  StateResult malformed = h->Import(kType, "no-such-project");
  EXPECT_TRUE(malformed.diags.Has(
      "import format error: to import an IP whitelist, use the format {project_id}; project_id "
      "\"no-such-project\" is not 24 hexadecimal digits"))
      << malformed.diags.text();
  // The journal was cleared just before the import, so an empty result shows that the format check
  // came before the first request.
  EXPECT_TRUE(h->Requests("*", "groups/*").empty());
}

TEST_F(WhitelistTest, ImportReadsEveryPage) {
  // The page size has to be set before the import, whose list call is the one under test.
  ASSERT_EQ(h->emulator().Control("PUT", "paging", {{"pageSize", 2}}).status, 200);
  ValueList blocks;
  for (int i = 1; i <= 5; ++i)
    blocks.push_back(ConfigBlock("", "192.0.2." + std::to_string(i), "host " + std::to_string(i)));
  const Value config = WhitelistConfig(blocks);
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  h->emulator().ClearJournal();
  StateResult imported = h->Import(kType, project);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  // Five entries at two a page make pages of 2, 2 and 1, hence three list requests. Reads of
  // single entries have a longer path and are not matched by this pattern.
  EXPECT_EQ(h->Requests("GET", "groups/*/whitelist").size(), 3u);
  EXPECT_EQ(Attr(imported.state, "whitelist").as_list().size(), 5u) << Show(imported.state);
  EXPECT_EQ(korvaneombrix::DecodeStateID(Attr(imported.state, "id").as_string()),
            korvaneombrix::DecodeStateID(Attr(created.state, "id").as_string()));
  // Planning the original configuration against the imported state compares every attribute,
  // including the comments, which the identifiers do not cover.
  PlanResult plan = h->Plan(kType, imported.state, config, imported.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  EXPECT_EQ(plan.planned, imported.state) << Show(plan.planned);
}

// The resource manages the entries it names: a comment changed elsewhere on one of them shows
// in the next plan, which changes it back; an entry added elsewhere is neither read, nor
// changed, nor deleted.
TEST_F(WhitelistTest, ChangesElsewhere) {
  const Value config = WhitelistConfig(
      {ConfigBlock("10.0.0.0/16", "", "wide"), ConfigBlock("", "192.0.2.7", "one host")});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // A second client with its own connection settings plays the outsider, so these changes do not
  // pass through the provider or its state.
  korvaneombrix::Config conf{"demo-public-key", "demo-private-key", h->emulator().BaseUrl()};
  auto client = conf.NewClient();
  ASSERT_FALSE(client.err) << client.err.message();
  // The reference points into the client held by the local result, which therefore has to live
  // until the last use of api.
  korvaneombrix::ProjectIPWhitelistService& api = *client.value->project_ip_whitelist;
  const base::Context* ctx = base::Context::Background();
  korvaneombrix::ProjectIPWhitelist changed, other;
  changed.cidr_block = "10.0.0.0/16";
  changed.comment = "changed";
  other.ip_address = "198.51.100.9";
  other.comment = "someone else's";
  // Creating an entry that exists replaces its comment, so this one call both changes a managed
  // entry and adds a foreign one.
  ASSERT_FALSE(api.Create(ctx, project, {changed, other}).err);

  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  std::set<std::string> held;
  // An entry has either a block or an address, so joining the two gives its key. Collecting into a
  // std::set makes the comparison independent of the order in the state.
  for (const Value& e : Attr(refreshed.state, "whitelist").as_list())
    held.insert(Attr(e, "cidr_block").as_string() + Attr(e, "ip_address").as_string() + " " +
                Attr(e, "comment").as_string());
  EXPECT_EQ(held, (std::set<std::string>{"10.0.0.0/16 changed", "192.0.2.7 one host"}));

  PlanResult plan = h->Plan(kType, refreshed.state, config, refreshed.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  EXPECT_NE(plan.planned, refreshed.state);
  // The difference is only in a comment, which must lead to an update and not to a replacement of
  // the whole group.
  EXPECT_TRUE(plan.requires_replace.empty());
  h->emulator().ClearJournal();
  StateResult updated = h->Apply(kType, refreshed.state, plan.planned, config, plan.priv);
  ASSERT_TRUE(updated.diags.ok()) << updated.diags.text();
  // One write is enough: the POST restores the comment, and since no entry was removed from the
  // configuration there is no DELETE.
  EXPECT_EQ(Writes(), std::vector<std::string>{"POST groups/" + project + "/whitelist"});
  EXPECT_EQ(api.Get(ctx, project, "10.0.0.0/16").value.comment, "wide");

  StateResult destroyed = h->Destroy(kType, updated.state, updated.priv);
  ASSERT_TRUE(destroyed.diags.ok()) << destroyed.diags.text();
  auto left = api.List(ctx, project, nullptr);
  ASSERT_FALSE(left.err) << left.err.message();
  ASSERT_EQ(left.value.size(), 1u);
  // The destroy went by the entries in the state and not by the project's list, so the foreign
  // address survives it.
  EXPECT_EQ(left.value[0].ip_address, "198.51.100.9");
}

TEST_F(WhitelistTest, ChangeAddsFirstThenDeletesOnlyWhatWasRemoved) {
  Value config = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wide"),
                                  ConfigBlock("10.0.0.0/24", "", "narrow"),
                                  ConfigBlock("", "192.0.2.7", "one host")});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  // A new comment on one entry, one entry removed, one added, one left as it is.
  Value changed = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wider"),
                                   ConfigBlock("10.0.0.0/24", "", "narrow"),
                                   ConfigBlock("198.51.100.0/24", "", "new")});
  PlanResult plan = h->Plan(kType, created.state, changed, created.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  EXPECT_TRUE(plan.requires_replace.empty()) << plan.requires_replace.size();
  // The identifier contains the entry keys, and they change here, so its new value is known only
  // after the apply.
  EXPECT_TRUE(Attr(plan.planned, "id").is_unknown()) << Show(plan.planned);
  h->emulator().ClearJournal();
  StateResult updated = h->Apply(kType, created.state, plan.planned, changed, plan.priv);
  ASSERT_TRUE(updated.diags.ok()) << updated.diags.text();

  // One POST with the changed and the new entry, then the one delete; nothing else changes.
  const std::string p = "groups/" + project + "/whitelist";
  // The order matters as well as the number: adding before deleting means that an update failing
  // halfway leaves too many entries and not too few. The address needs no escaping in the path, as
  // it has no slash.
  EXPECT_EQ(Writes(), (std::vector<std::string>{"POST " + p, "DELETE " + p + "/192.0.2.7"}));
  auto body = nlohmann::json::parse(
      h->Requests("POST", "groups/*/whitelist")[0]["body"].get<std::string>());
  std::set<std::string> sent;
  for (const auto& e : body) sent.insert(e.value("cidrBlock", "") + " " + e.value("comment", ""));
  EXPECT_EQ(sent, (std::set<std::string>{"10.0.0.0/16 wider", "198.51.100.0/24 new"}));

  // The state and the identifier name the new group, which plans no further change.
  auto ids = korvaneombrix::DecodeStateID(Attr(updated.state, "id").as_string());
  EXPECT_EQ(ids["project_id"], project);
  std::set<std::string> keys;
  for (const Value& e : Attr(updated.state, "whitelist").as_list())
    keys.insert(Attr(e, "cidr_block").as_string() + " " + Attr(e, "comment").as_string());
  EXPECT_EQ(keys, (std::set<std::string>{"10.0.0.0/16 wider", "10.0.0.0/24 narrow",
                                         "198.51.100.0/24 new"}));
  EXPECT_EQ(ids["entries"].find("192.0.2.7"), std::string::npos) << ids["entries"];
  PlanResult again = h->Plan(kType, updated.state, changed, updated.priv);
  ASSERT_TRUE(again.diags.ok()) << again.diags.text();
  // A planned state equal to the current one means no change. It would differ if the update had
  // left the identifier or a comment out of date.
  EXPECT_EQ(again.planned, updated.state) << Show(again.planned);

  // A delete that fails keeps the entry in the state, so the next plan removes it again; the
  // new entries are in place.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "DELETE"},
                                      {"path", "groups/*/whitelist/10.0.0.0%2F24"},
                                      {"status", 500},
                                      {"json", {{"detail", "boom"}}}}));
  Value fewer = WhitelistConfig({ConfigBlock("10.0.0.0/16", "", "wider"),
                                 ConfigBlock("198.51.100.0/24", "", "new"),
                                 ConfigBlock("", "192.0.2.8", "")});
  PlanResult shrink = h->Plan(kType, updated.state, fewer, updated.priv);
  ASSERT_TRUE(shrink.diags.ok()) << shrink.diags.text();
  h->emulator().ClearJournal();
  StateResult failed = h->Apply(kType, updated.state, shrink.planned, fewer, shrink.priv);
  EXPECT_TRUE(failed.diags.Has("error updating project IP whitelist: ")) << failed.diags.text();
  EXPECT_EQ(Writes(), (std::vector<std::string>{"POST " + p, "DELETE " + p + "/10.0.0.0%2F24"}));
  EXPECT_EQ(Attr(failed.state, "whitelist").as_list().size(), 4u) << Show(failed.state);
  PlanResult retry = h->Plan(kType, failed.state, fewer, failed.priv);
  ASSERT_TRUE(retry.diags.ok()) << retry.diags.text();
  EXPECT_NE(retry.planned, failed.state);
  EXPECT_TRUE(retry.requires_replace.empty());
}

TEST_F(WhitelistTest, FailedDeleteOfOneEntryIsReported) {
  Value config =
      WhitelistConfig({ConfigBlock("10.0.0.0/16", "", ""), ConfigBlock("", "192.0.2.7", ""),
                       ConfigBlock("198.51.100.0/24", "", "")});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  std::string err;
  // Only one of the three paths is made to fail, so the test can tell an abort at the first error
  // from carrying on with the rest.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "DELETE"},
                                      {"path", "groups/*/whitelist/192.0.2.7"},
                                      {"status", 500},
                                      {"json", {{"detail", "boom"}}}},
                                     &err))
      << err;
  h->emulator().ClearJournal();
  StateResult destroyed = h->Destroy(kType, created.state, created.priv);
  EXPECT_TRUE(destroyed.diags.Has("error deleting project IP whitelist: "))
      << destroyed.diags.text();
  // The others were still deleted; the object stays as it was.
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/*").size(), 3u);
  // The state still names the two entries that are gone. That does no harm, because a later read
  // drops missing entries and a later delete skips them.
  EXPECT_EQ(destroyed.state, created.state) << Show(destroyed.state);
  // The import lists what the service really holds, which the unchanged state cannot show.
  StateResult left = h->Import(kType, project);
  ASSERT_TRUE(left.diags.ok()) << left.diags.text();
  ASSERT_EQ(Attr(left.state, "whitelist").as_list().size(), 1u) << Show(left.state);
  EXPECT_EQ(Attr(Attr(left.state, "whitelist").as_list()[0], "ip_address").as_string(),
            "192.0.2.7");
}

TEST_F(WhitelistTest, EntriesGoneOutsideAreDroppedOneByOne) {
  Value config = WhitelistConfig(
      {ConfigBlock("10.0.0.0/16", "", "wide"), ConfigBlock("", "192.0.2.7", "one host")});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  // The emulator's control interface removes the entry directly, so the provider's state goes on
  // naming it.
  auto removed = h->emulator().Control(
      "POST", "state",
      {{"kind", "whitelist"}, {"projectId", project}, {"entry", "192.0.2.7"}, {"remove", true}});
  ASSERT_EQ(removed.status, 200) << removed.body.dump();

  // The read keeps the entry that is left, in the state and in the identifier.
  StateResult refreshed = h->Read(kType, created.state, created.priv);
  ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
  const ValueList& left = Attr(refreshed.state, "whitelist").as_list();
  ASSERT_EQ(left.size(), 1u) << Show(refreshed.state);
  EXPECT_EQ(Attr(left[0], "cidr_block").as_string(), "10.0.0.0/16");
  auto ids = korvaneombrix::DecodeStateID(Attr(refreshed.state, "id").as_string());
  // The read builds the identifier anew from the entries it found. With one entry left, the text
  // is just that entry's key.
  EXPECT_EQ(ids["entries"], "10.0.0.0/16");
  // The configuration still names both: the missing entry is planned again, in place.
  PlanResult plan = h->Plan(kType, refreshed.state, config, refreshed.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  // The refreshed state has one entry and the configuration two, so the missing one is added by an
  // update while the other stays.
  EXPECT_NE(plan.planned, refreshed.state);
  EXPECT_TRUE(plan.requires_replace.empty());

  // A delete from the older state skips what is gone and deletes the rest.
  h->emulator().ClearJournal();
  StateResult destroyed = h->Destroy(kType, created.state, created.priv);
  ASSERT_TRUE(destroyed.diags.ok()) << destroyed.diags.text();
  // The older state names two entries, yet only the existing one gets a DELETE. An error for the
  // missing one would have failed the destroy.
  EXPECT_EQ(h->Requests("DELETE", "groups/*/whitelist/*").size(), 1u);
}

TEST_F(WhitelistTest, WhatTheServiceDidNotSendStaysNull) {
  // Generated configurations leave null attributes out, so they pass the validators.
  const Value config =
      WhitelistConfig({ConfigBlock("10.0.0.0/16", "", ""), ConfigBlock("", "192.0.2.7", "x")});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  StateResult imported = h->Import(kType, project);
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  for (const Value& e : Attr(imported.state, "whitelist").as_list()) {
    // The kind is tested because a field that the service did not send is null, and so an address
    // entry is the one whose ip_address is a string.
    const bool by_ip = Attr(e, "ip_address").kind() == Value::Kind::String;
    // Only the address entry was given a comment. The block's must be null, since an empty string
    // would differ from the configuration and show up as a change in the plan below.
    EXPECT_TRUE(by_ip ? Attr(e, "comment") == Value("x") : Attr(e, "comment").is_null()) << Show(e);
    if (!by_ip) {
      EXPECT_EQ(Attr(e, "cidr_block"), Value("10.0.0.0/16")) << Show(e);
    }
  }
  // An entry without a comment, imported, plans no change.
  PlanResult plan = h->Plan(kType, imported.state, config, imported.priv);
  ASSERT_TRUE(plan.diags.ok()) << plan.diags.text();
  EXPECT_EQ(plan.planned, imported.state) << Show(plan.planned);
}

TEST_F(WhitelistTest, ValidationThroughTheProtocol) {
  struct Case {
    ValueMap block;
    std::string error;
  };
  const std::vector<Case> cases = {
      {ConfigBlock("10.0.0.0/16", "192.0.2.7", "x"),
       "a whitelist entry sets both cidr_block (10.0.0.0/16) and ip_address (192.0.2.7): set "
       "exactly one of them"},
      {ConfigBlock("", "", "x"),
       "a whitelist entry sets neither cidr_block nor ip_address: set exactly one of them"},
  };
  for (const auto& c : cases) {
    // Each block breaks a rule about two attributes together, while the values it does set are
    // valid by themselves, so the message can only come from the check of the whole block.
    Diags d = h->Validate(kType, WhitelistConfig({c.block}));
    EXPECT_TRUE(d.Has(c.error)) << d.text();
  }
  // The error points at the whitelist (set elements have no address of their own).
  {
    // The request is built by hand here because the test needs the attribute path from the raw
    // response and not just the text of the diagnostics.
    auto def = korvaneombrix::Provider();
    // The configuration has to be encoded with the type that follows from the resource's own
    // schema, or the provider could not decode it.
    plugin::Type t = plugin::ImpliedType(def->resources.at(kType)->schema, true);
    auto config =
        plugin::MsgpackEncode(WhitelistConfig({ConfigBlock("10.0.0.0/16", "192.0.2.7", "x")}), t);
    ASSERT_FALSE(config.err) << config.err.message();
    tfplugin5::ValidateResourceTypeConfig::Request req;
    tfplugin5::ValidateResourceTypeConfig::Response resp;
    req.set_type_name(kType);
    req.mutable_config()->set_msgpack(config.value);
    grpc::ClientContext ctx;
    ASSERT_TRUE(h->stub().ValidateResourceTypeConfig(&ctx, req, &resp).ok());
    ASSERT_EQ(resp.diagnostics_size(), 1);
    const auto& steps = resp.diagnostics(0).attribute().steps();
    // A single step means that the path stops at the set and names no element or nested attribute.
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(steps[0].attribute_name(), "whitelist");
  }
  // An entry whose value is not known yet is checked at apply.
  ValueMap later{{"cidr_block", Value::Unknown()}, {"ip_address", "192.0.2.7"}};
  // With a known block this would be refused for setting both. The unknown value may still turn
  // out to be null, so validation has to let it pass.
  EXPECT_TRUE(h->Validate(kType, WhitelistConfig({later})).ok());

  // The attribute validators run through the protocol too: this address has bits set beyond its
  // /16 prefix.
  Diags d = h->Validate(kType, WhitelistConfig({ConfigBlock("10.1.2.3/16", "", "x")}));
  EXPECT_TRUE(d.Has("expected cidr_block to contain a valid network CIDR, expected 10.1.0.0/16"))
      << d.text();
  // The first part, 300, is above 255, the largest value an IPv4 octet can have.
  d = h->Validate(kType, WhitelistConfig({ConfigBlock("", "300.1.1.1", "x")}));
  EXPECT_TRUE(d.Has("expected ip_address to contain a valid IP, got: 300.1.1.1")) << d.text();
}

}  // namespace
}  // namespace kotest
