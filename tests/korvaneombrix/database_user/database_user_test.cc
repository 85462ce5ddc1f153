// korvaneombrix_database_user and its data sources, driven through the plugin protocol.
#include <gtest/gtest.h>

#include <algorithm>

#include "korvaneombrix/common/state_id.h"
#include "korvaneombrix/provider.h"
#include "plugin/msgpack_codec.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

// The resource and the data source for a single user share this type name, so the kind of call
// decides which one is meant.
const char* kType = "korvaneombrix_database_user";

// Without a collection the key is left out of the map altogether, which lets the tests check that
// the request body leaves it out too.
Value Role(const std::string& role, const std::string& db, const std::string& coll = "") {
  ValueMap m{{"role_name", role}, {"database_name", db}};
  if (!coll.empty()) m["collection_name"] = coll;
  return m;
}

bool Has(const std::vector<std::string>& paths, const std::string& p) {
  return std::find(paths.begin(), paths.end(), p) != paths.end();
}

// The first attribute of the path of each error diagnostic ("" for one about the whole object),
// which the host underlines.
template <class Diagnostics>
std::vector<std::string> ErrorPaths(const Diagnostics& diags) {
  std::vector<std::string> out;
  for (const auto& d : diags) {
    // Warnings are skipped, so an expected list of paths holds errors alone.
    if (d.severity() != tfplugin5::Diagnostic::ERROR) continue;
    // Only the first step is taken, so an error deep inside a role would still be reported as
    // "roles".
    out.push_back(d.attribute().steps().empty() ? "" : d.attribute().steps(0).attribute_name());
  }
  return out;
}

// The object type is worked out from the resource schema once and kept for later calls. The value
// must match that type, which is why callers pass complete objects made by UserConfig or taken
// from a state.
std::string Wire(const Value& v) {
  static const plugin::Type kWireType =
      plugin::ImpliedType(korvaneombrix::Provider()->resources.at(kType)->schema, true);
  return plugin::MsgpackEncode(v, kWireType).value;
}

// The error paths of the validation of `config`.
std::vector<std::string> ValidatePaths(ProviderHarness& h, const Value& config) {
  // This goes to the protocol stub directly because the test needs the attribute path of each
  // error; the harness call is used where the text of the message matters. The capability tells
  // the provider that this client can handle write-only attributes.
  tfplugin5::ValidateResourceTypeConfig::Request req;
  tfplugin5::ValidateResourceTypeConfig::Response resp;
  req.set_type_name(kType);
  req.mutable_client_capabilities()->set_write_only_attributes_allowed(true);
  req.mutable_config()->set_msgpack(Wire(config));
  grpc::ClientContext ctx;
  EXPECT_TRUE(h.stub().ValidateResourceTypeConfig(&ctx, req, &resp).ok());
  return ErrorPaths(resp.diagnostics());
}

// The error paths of a plan of `config` over `prior`.
std::vector<std::string> PlanPaths(ProviderHarness& h, const Value& prior, const Value& config) {
  // A plan takes three objects: the prior state, the configuration, and the proposed state the
  // harness merges from the two.
  tfplugin5::PlanResourceChange::Request req;
  tfplugin5::PlanResourceChange::Response resp;
  req.set_type_name(kType);
  req.mutable_prior_state()->set_msgpack(Wire(prior));
  req.mutable_proposed_new_state()->set_msgpack(Wire(h.Proposed(kType, prior, config)));
  req.mutable_config()->set_msgpack(Wire(config));
  grpc::ClientContext ctx;
  // Only the transport is checked here. A plan the provider refuses is still a successful call,
  // with the refusal in its diagnostics.
  EXPECT_TRUE(h.stub().PlanResourceChange(&ctx, req, &resp).ok());
  return ErrorPaths(resp.diagnostics());
}

class DatabaseUserTest : public ::testing::Test {
 protected:
  // Every test starts its own provider and creates its own project. The assertions end SetUp
  // early, so no project is requested from a harness that failed to start.
  void SetUp() override {
    std::string err;
    h = ProviderHarness::Start(&err);
    ASSERT_TRUE(h) << err;
    Diags d;
    project = h->CreateProject("db", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }
  // Extra attributes overwrite the defaults, which is how a test can change the username, project
  // or database of the usual user.
  Value UserConfig(ValueMap extra) {
    ValueMap m{{"project_id", project}, {"username", "app-reader"}, {"database_name", "admin"}};
    for (auto& [k, v] : extra) m[k] = v;
    return h->Config(kType, m);
  }
  // The last matching request counts, so this has to be called before another request of the same
  // kind is made. With no match it gives a JSON null.
  nlohmann::json LastBody(const std::string& method, const std::string& path) {
    auto reqs = h->Requests(method, path);
    if (reqs.empty()) return nullptr;
    return nlohmann::json::parse(reqs.back()["body"].get<std::string>());
  }
  std::unique_ptr<ProviderHarness> h;
  std::string project;
};

TEST_F(DatabaseUserTest, Lifecycle) {
  bool sensitive = false;
  for (const auto& a : h->schema().resource_schemas().at(kType).block().attributes())
    sensitive = sensitive || (a.name() == "password" && a.sensitive());
  EXPECT_TRUE(sensitive) << "password must be hidden in the host's output";

  // The second role has no collection; the check after create relies on that to show that
  // collectionName is left out of the body instead of being sent empty.
  Value config = UserConfig(
      {{"password", "s3cret"},
       {"roles", ValueList{Role("read", "sales", "orders"), Role("readWrite", "logs")}}});
  // A change of roles alone is an in-place update; the import goes by
  // "{project_id}-{username}", the username keeping its hyphen, and never reads the password.
  Value fewer = UserConfig(
      {{"password", "s3cret"}, {"roles", ValueList{Role("read", "sales", "customers")}}});
  // The hooks run between the stages and look at the requests and states so far. The import ID
  // ends in "-app-reader": a split at the last hyphen would give the username "reader", so the
  // hyphen inside the name matters here. `import_unread` names the password because an import
  // cannot recover it.
  LifecycleRun run = h->RunLifecycle(
      {.type = kType,
       .config = config,
       .change = {.config = fewer},
       .import_id = project + "-app-reader",
       .import_unread = {"password"},
       .after_create =
           [&](LifecycleRun& r) {
             auto sent = LastBody("POST", "groups/*/databaseUsers");
             EXPECT_EQ(sent["password"], "s3cret");
             EXPECT_EQ(sent["roles"].size(), 2u);
             EXPECT_FALSE(sent["roles"][1].contains("collectionName")) << sent.dump();
             // The state ID is a composite whose parts are base64 text joined by "-". That
             // alphabet has no hyphen, so the one in "app-reader" cannot be taken for a separator.
             auto ids = korvaneombrix::DecodeStateID(Attr(r.created.state, "id").as_string());
             EXPECT_EQ(ids["project_id"], project);
             EXPECT_EQ(ids["username"], "app-reader");
             EXPECT_EQ(Attr(r.created.state, "password").as_string(), "s3cret");
             EXPECT_EQ(Attr(r.created.state, "roles").as_list().size(), 2u)
                 << Show(r.created.state);
           },
       .after_update =
           [&](LifecycleRun& r) {
             // The update sends what changed, the roles, alone: the path names the user.
             auto patch = LastBody("PATCH", "groups/*/databaseUsers/admin/app-reader");
             // The whole body is compared, so an unchanged password or a repeated username in it
             // would fail the test.
             EXPECT_EQ(patch, nlohmann::json::parse(R"({"roles":[{"roleName":"read",
                 "databaseName":"sales","collectionName":"customers"}]})"));
             EXPECT_EQ(Attr(r.updated.state, "roles").as_list().size(), 1u);
             // username, project_id and database_name replace the user.
             for (const char* attr : {"username", "project_id", "database_name"}) {
               // Password and roles repeat what the updated state holds, so the one attribute set
               // to "other" is the only reason for a replacement.
               ValueMap m{{"password", "s3cret"},
                          {"roles", ValueList{Role("read", "sales", "customers")}}};
               m[attr] = "other";
               PlanResult p = h->Plan(kType, r.updated.state, UserConfig(m), r.updated.priv);
               ASSERT_TRUE(p.diags.ok()) << p.diags.text();
               EXPECT_TRUE(Has(p.requires_replace, attr)) << attr;
             }
           },
       .after_import =
           [&](LifecycleRun& r) {
             EXPECT_EQ(Attr(r.imported.state, "password").as_string(), "");  // never read back
           }});
  // What follows uses the states of the run, so it makes sense only when every stage has been
  // reached.
  ASSERT_TRUE(run.complete);

  // Gone: refresh drops the object, so that it is planned again; its delete succeeds.
  const StateResult& last = run.updated;
  // The user no longer exists at the service, and reading it with the old state must give a null
  // state without an error. A null state is how the plugin protocol says that an object is gone.
  StateResult stale = h->Read(kType, last.state, last.priv);
  ASSERT_TRUE(stale.diags.ok()) << stale.diags.text();
  EXPECT_TRUE(stale.state.is_null()) << Show(stale.state);
  StateResult gone = h->Destroy(kType, last.state, last.priv);
  ASSERT_TRUE(gone.diags.ok()) << gone.diags.text();
  // An answer for another user is an error that keeps the state.
  StateResult recreated = h->Create(kType, UserConfig({}));
  ASSERT_TRUE(recreated.diags.ok()) << recreated.diags.text();
  std::string err;
  // The faked answer has status 200, so only a comparison of the returned username with the
  // requested one can reveal the mismatch. The read must then fail and hand back the prior state
  // unchanged, so that the host does not lose track of the user.
  ASSERT_TRUE(h->emulator().AddFault({{"method", "GET"},
                                      {"path", "groups/*/databaseUsers/*/app-reader"},
                                      {"status", 200},
                                      {"json", {{"username", "someone-else"}}}},
                                     &err))
      << err;
  StateResult other = h->Read(kType, recreated.state, recreated.priv);
  EXPECT_TRUE(other.diags.Has("did not describe it")) << other.diags.text();
  EXPECT_EQ(other.state, recreated.state);
}

// The password a PATCH of this user sent ("" when it sent none); one per PATCH since `mark`.
std::vector<std::string> PatchedPasswords(ProviderHarness& h, size_t mark) {
  // `mark` is the number of PATCH requests counted before a step, so earlier ones are skipped. A
  // request without a password adds "", while no request at all adds nothing: {""} and {} are
  // different results.
  std::vector<std::string> out;
  auto reqs = h.Requests("PATCH", "groups/*/databaseUsers/admin/app-reader");
  for (size_t i = mark; i < reqs.size(); ++i)
    out.push_back(nlohmann::json::parse(reqs[i]["body"].get<std::string>()).value("password", ""));
  return out;
}

TEST_F(DatabaseUserTest, WriteOnlyPasswordIsSentOnCreateAndOnANewVersionOnly) {
  std::map<std::string, tfplugin5::Schema::Attribute> attrs;
  for (const auto& a : h->schema().resource_schemas().at(kType).block().attributes())
    attrs[a.name()] = a;
  EXPECT_TRUE(attrs.at("password_wo").write_only() && attrs.at("password_wo").sensitive());
  EXPECT_FALSE(attrs.at("password_wo_version").write_only());
  Diags both = h->Validate(kType, UserConfig({{"password", "a"}, {"password_wo", "b"}}));
  EXPECT_TRUE(both.Has("\"password\" conflicts with \"password_wo\"")) << both.text();
  // The conflict is reported once, at password_wo, although both attributes take part in it.
  EXPECT_EQ(ValidatePaths(*h, UserConfig({{"password", "a"}, {"password_wo", "b"}})),
            std::vector<std::string>{"password_wo"});

  // Every configuration keeps a role: a user that holds roles cannot lose them all.
  const ValueList one_role{Role("read", "x")}, other_role{Role("read", "y")};
  auto wo = [&](const std::string& pw, int64_t version, const ValueList& roles) {
    return UserConfig({{"password_wo", pw}, {"password_wo_version", version}, {"roles", roles}});
  };
  StateResult created =
      h->Create(kType, wo("wo-1", 1, one_role));  // the harness refuses stored wo values
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  EXPECT_EQ(LastBody("POST", "groups/*/databaseUsers")["password"], "wo-1");
  // The state must hold null here, not an empty string and not the value that was sent.
  EXPECT_TRUE(Attr(created.state, "password").is_null());

  // Plans over the created state: (config, whether an update is planned, passwords it sends).
  struct Step {
    const char* name;
    Value config;
    bool update;
    std::vector<std::string> sent;
  };
  // The rows build on each other, because each plan starts from the state the row before left. A
  // new write-only value alone goes unnoticed at version 1, and a role change at that version
  // sends a PATCH without a password. Going from version 1 to 2 sends "wo-2". Leaving `password`
  // for password_wo sends even without a version, and adding version 3 afterwards sends "wo-3"
  // once more.
  const Step steps[] = {
      {"same value", wo("wo-1", 1, one_role), false, {}},
      {"new value, same version", wo("wo-2", 1, one_role), false, {}},
      {"new value with a role change", wo("wo-2", 1, other_role), true, {""}},
      {"version bump", wo("wo-2", 2, other_role), true, {"wo-2"}},
      {"back to password",
       UserConfig({{"password", "plain"}, {"roles", other_role}}),
       true,
       {"plain"}},
      {"to password_wo without a version",
       UserConfig({{"password_wo", "wo-3"}, {"roles", other_role}}),
       true,
       {"wo-3"}},
      {"version given later", wo("wo-3", 3, other_role), true, {"wo-3"}},
  };
  Value state = created.state;
  for (const auto& st : steps) {
    // Counted before the plan, so that only the requests of this step are compared with `sent`.
    const size_t mark = h->Requests("PATCH", "groups/*/databaseUsers/admin/app-reader").size();
    PlanResult plan = h->Plan(kType, state, st.config);
    ASSERT_TRUE(plan.diags.ok()) << st.name << ": " << plan.diags.text();
    // A write-only value never appears in the planned state, so a plan equal to the state means
    // that the provider saw nothing to do.
    EXPECT_EQ(plan.planned != state, st.update) << st.name << ": " << Show(plan.planned);
    // A plan without a change is not applied, and the check below then confirms that no PATCH went
    // out.
    if (plan.planned != state) {
      StateResult applied = h->Apply(kType, state, plan.planned, st.config, plan.priv);
      ASSERT_TRUE(applied.diags.ok()) << st.name << ": " << applied.diags.text();
      state = applied.state;
    }
    EXPECT_EQ(PatchedPasswords(*h, mark), st.sent) << st.name;
    // The state keeps a password only when it is given in `password`.
    EXPECT_EQ(Attr(state, "password"), Attr(st.config, "password")) << st.name;
  }

  // Import knows no version: the first plan records it, and its apply sends the password once.
  StateResult imported = h->Import(kType, project + "-app-reader");
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  EXPECT_TRUE(Attr(imported.state, "password_wo_version").is_null());
  PlanResult first = h->Plan(kType, imported.state, wo("wo-3", 3, other_role));
  ASSERT_TRUE(first.diags.ok()) << first.diags.text();
  // The expected plan is the imported state with just the version changed from null to 3, so no
  // other attribute may differ.
  ValueMap only_version = imported.state.as_map();
  only_version["password_wo_version"] = Value(int64_t{3});
  EXPECT_EQ(first.planned, Value(only_version)) << Show(first.planned);
  const size_t mark = h->Requests("PATCH", "groups/*/databaseUsers/admin/app-reader").size();
  StateResult applied =
      h->Apply(kType, imported.state, first.planned, wo("wo-3", 3, other_role), first.priv);
  ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
  // The service already has "wo-3" from the last step, but an import cannot know that, so the
  // password goes out one more time.
  EXPECT_EQ(PatchedPasswords(*h, mark), std::vector<std::string>{"wo-3"});
}

TEST_F(DatabaseUserTest, CreateWithoutPasswordOrRolesSendsNeither) {
  StateResult created = h->Create(kType, UserConfig({}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  auto sent = LastBody("POST", "groups/*/databaseUsers");
  // The keys themselves must be missing: contains() is also true for a key whose value is null or
  // empty.
  EXPECT_FALSE(sent.contains("password")) << sent.dump();
  EXPECT_FALSE(sent.contains("roles")) << sent.dump();
  EXPECT_TRUE(Attr(created.state, "roles").as_list().empty()) << Show(created.state);
}

TEST_F(DatabaseUserTest, ImportFailures) {
  // Setting up the project may have left requests in the journal. Clearing it makes the empty list
  // below speak for the import alone.
  h->emulator().ClearJournal();
  StateResult bad = h->Import(kType, "nohyphen");
  EXPECT_TRUE(bad.diags.Has(
      "import format error: to import a database user, use the format {project_id}-{username}"))
      << bad.diags.text();
  // An ID without a hyphen is refused on its form, before the service is asked for anything.
  EXPECT_TRUE(h->Requests("GET", "*").empty());
  // This ID is well formed, so the lookup does take place, and the error names the user and
  // project taken from the ID.
  StateResult missing = h->Import(kType, project + "-ghost");
  EXPECT_TRUE(missing.diags.Has("couldn't import user ghost in project " + project + ", error: "))
      << missing.diags.text();
}

TEST_F(DatabaseUserTest, DataSources) {
  const char* one = "korvaneombrix_database_user";
  const char* all = "korvaneombrix_database_users";
  StateResult none = h->ReadData(all, h->Config(all, {{"project_id", project}}, true));
  ASSERT_TRUE(none.diags.ok()) << none.diags.text();
  // A project without users gives an empty list, not null, so a configuration can go over the
  // results without a special case.
  EXPECT_EQ(Attr(none.state, "results"), Value(ValueList{})) << Show(none.state);
  EXPECT_EQ(Attr(none.state, "id").as_string().rfind("ostrell-", 0), 0u);

  ASSERT_TRUE(
      h->Create(kType, UserConfig({{"roles", ValueList{Role("read", "sales")}}})).diags.ok());
  StateResult listed = h->ReadData(all, h->Config(all, {{"project_id", project}}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  const ValueList& users = Attr(listed.state, "results").as_list();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(Attr(users[0], "username").as_string(), "app-reader");
  EXPECT_EQ(Attr(users[0], "project_id").as_string(), project);
  EXPECT_EQ(Attr(Attr(users[0], "roles").as_list().at(0), "role_name").as_string(), "read");

  StateResult user =
      h->ReadData(one, h->Config(one, {{"project_id", project}, {"username", "app-reader"}}, true));
  ASSERT_TRUE(user.diags.ok()) << user.diags.text();
  // The data source uses the plain username as its id, unlike the resource, whose id is the
  // encoded composite.
  EXPECT_EQ(Attr(user.state, "id").as_string(), "app-reader");
  EXPECT_EQ(Attr(user.state, "database_name").as_string(), "admin");

  StateResult ghost =
      h->ReadData(one, h->Config(one, {{"project_id", project}, {"username", "ghost"}}, true));
  // A user that does not exist is an error for the data source, while a refresh of the resource
  // quietly drops it from the state.
  EXPECT_TRUE(ghost.diags.Has("error getting database user information: ")) << ghost.diags.text();

  Diags empty = h->Validate(all, h->Config(all, {{"project_id", ""}}, true), true);
  EXPECT_TRUE(empty.Has("project_id must not be empty")) << empty.text();
}

TEST_F(DatabaseUserTest, ListDataSourceReadsEveryPage) {
  // With two users to a page, the five created below fill pages of 2, 2 and 1.
  ASSERT_EQ(h->emulator().Control("PUT", "paging", {{"pageSize", 2}}).status, 200);
  for (int i = 0; i < 5; ++i) {
    ValueMap m{{"project_id", project},
               {"username", "user-" + std::to_string(i)},
               {"database_name", "admin"}};
    ASSERT_TRUE(h->Create(kType, h->Config(kType, m)).diags.ok());
  }
  const char* all = "korvaneombrix_database_users";
  StateResult listed = h->ReadData(all, h->Config(all, {{"project_id", project}}, true));
  ASSERT_TRUE(listed.diags.ok()) << listed.diags.text();
  const ValueList& users = Attr(listed.state, "results").as_list();
  ASSERT_EQ(users.size(), 5u);
  EXPECT_EQ(Attr(users[4], "username").as_string(), "user-4");
  // Three requests fetch the three pages. A fourth would mean that the reader went on after the
  // last, short page.
  EXPECT_EQ(h->Requests("GET", "groups/*/databaseUsers").size(), 3u);
}

// The service keeps a user's roles when an update sends none, so a configuration that would
// leave the user with no role is refused at plan time, at `roles`; removing some roles works.
TEST_F(DatabaseUserTest, RolesCannotAllBeRemoved) {
  const ValueList two{Role("read", "sales", "orders"), Role("readWrite", "logs")};
  StateResult created = h->Create(kType, UserConfig({{"roles", two}}));
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();

  // An empty list and a missing attribute both have to be refused. Since `roles` is also computed,
  // a null could otherwise be planned as the stored roles without a word to the user.
  for (const Value& none : {Value(ValueList{}), Value::Null()}) {
    SCOPED_TRACE(Show(none));
    const Value config = UserConfig({{"roles", none}});
    // Validation sees the configuration without a prior state, so it cannot tell a new user from
    // one that holds roles. That is why the refusal belongs to the plan.
    EXPECT_TRUE(h->Validate(kType, config).ok()) << "a new user may be made without roles";
    PlanResult p = h->Plan(kType, created.state, config);
    EXPECT_TRUE(p.diags.Has("a database user cannot lose every role")) << p.diags.text();
    EXPECT_EQ(PlanPaths(*h, created.state, config), std::vector<std::string>{"roles"});
  }

  // Removing one role sends the one left, and the service then holds it alone.
  const Value fewer = UserConfig({{"roles", ValueList{Role("readWrite", "logs")}}});
  PlanResult p = h->Plan(kType, created.state, fewer);
  ASSERT_TRUE(p.diags.ok()) << p.diags.text();
  StateResult applied = h->Apply(kType, created.state, p.planned, fewer, p.priv);
  ASSERT_TRUE(applied.diags.ok()) << applied.diags.text();
  EXPECT_EQ(LastBody("PATCH", "groups/*/databaseUsers/admin/app-reader"),
            nlohmann::json::parse(R"({"roles":[{"roleName":"readWrite","databaseName":"logs"}]})"));
  // The import reads the user afresh from the service, so it shows what is held there, not what
  // the apply recorded.
  StateResult imported = h->Import(kType, project + "-app-reader");
  ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
  const ValueList& held = Attr(imported.state, "roles").as_list();
  ASSERT_EQ(held.size(), 1u) << Show(imported.state);
  EXPECT_EQ(Attr(held[0], "role_name"), Value("readWrite"));
  PlanResult after = h->Plan(kType, imported.state, fewer);
  ASSERT_TRUE(after.diags.ok()) << after.diags.text();
  // Planning the same configuration over the imported state must change nothing, which shows that
  // the removed role does not come back.
  EXPECT_EQ(after.planned, imported.state) << Show(after.planned);
}

// A change made at the service shows in the next refresh and plan.
TEST_F(DatabaseUserTest, ChangesAtTheServiceShowInTheNextPlan) {
  const Value config = UserConfig({{"roles", ValueList{Role("read", "sales")}}});
  StateResult created = h->Create(kType, config);
  ASSERT_TRUE(created.diags.ok()) << created.diags.text();
  struct Case {
    const char* what;
    nlohmann::json set;
    const char* replaces;  // "" for an update in place
  };
  const Case cases[] = {
      {"roles", {{"roles", {{{"roleName", "readWrite"}, {"databaseName", "sales"}}}}}, ""},
      {"database_name", {{"databaseName", "other"}}, "database_name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The change goes straight to the emulator's stored user, past the provider, so the state in
    // hand knows nothing of it.
    ASSERT_EQ(h->emulator()
                  .Control("POST", "state",
                           {{"kind", "databaseUser"},
                            {"projectId", project},
                            {"username", "app-reader"},
                            {"set", c.set}})
                  .status,
              200);
    // Each case refreshes from the state of the original create, not from the case before it.
    StateResult refreshed = h->Read(kType, created.state, created.priv);
    ASSERT_TRUE(refreshed.diags.ok()) << refreshed.diags.text();
    EXPECT_NE(refreshed.state, created.state) << Show(refreshed.state);
    PlanResult p = h->Plan(kType, refreshed.state, config);
    ASSERT_TRUE(p.diags.ok()) << p.diags.text();
    EXPECT_NE(p.planned, refreshed.state) << "the plan must restore the configuration";
    // The first character tells the two kinds of row apart: "" ends at once and expects an update
    // in place, a name expects that attribute to force a replacement.
    if (*c.replaces)
      EXPECT_TRUE(Has(p.requires_replace, c.replaces));
    else
      EXPECT_TRUE(p.requires_replace.empty());
    // Put the service back for the next case.
    ASSERT_EQ(h->emulator()
                  .Control("POST", "state",
                           {{"kind", "databaseUser"},
                            {"projectId", project},
                            {"username", "app-reader"},
                            {"set",
                             {{"databaseName", "admin"},
                              {"roles", {{{"roleName", "read"}, {"databaseName", "sales"}}}}}}})
                  .status,
              200);
  }
}

// An import of a user whose values are zero (no roles, no collection, no password) records
// them as they are, and the configuration that leaves them out plans no change.
TEST_F(DatabaseUserTest, ImportOfZeroValuesPlansClean) {
  // The first round has no roles at all, the second a role without a collection, so an empty value
  // is tested at both levels.
  for (const Value& roles : {Value::Null(), Value(ValueList{Role("read", "sales")})}) {
    SCOPED_TRACE(Show(roles));
    const Value config = UserConfig({{"roles", roles}});
    StateResult created = h->Create(kType, config);
    ASSERT_TRUE(created.diags.ok()) << created.diags.text();
    StateResult imported = h->Import(kType, project + "-app-reader");
    ASSERT_TRUE(imported.diags.ok()) << imported.diags.text();
    EXPECT_EQ(Attr(imported.state, "project_id"), Value(project));
    EXPECT_EQ(Attr(imported.state, "database_name"), Value("admin"));
    PlanResult p = h->Plan(kType, imported.state, config);
    ASSERT_TRUE(p.diags.ok()) << p.diags.text();
    // If an empty value were recorded differently from how the plan treats a missing one, a
    // difference would show here straight after the import.
    EXPECT_EQ(p.planned, imported.state) << Show(p.planned);
    // Both rounds use the same username in the same project, so the first user has to be gone
    // before the second is created.
    ASSERT_TRUE(h->Destroy(kType, imported.state, imported.priv).diags.ok());
  }
}

}  // namespace
}  // namespace kotest
