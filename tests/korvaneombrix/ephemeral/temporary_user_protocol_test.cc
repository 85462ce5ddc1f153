// korvaneombrix_temporary_database_user over the protocol against the emulator: open makes a
// user with its expiry date, close deletes it, a lost create answer leaves one user, a failed
// delete is a warning, and bad arguments are refused before any request.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "client/korvaneombrix/all.h"
#include "client/korvaneombrix/digest_transport.h"
#include "http/curl_transport.h"
#include "korvaneombrix/provider.h"
#include "plugin/ephemeral.h"
#include "plugin/msgpack_codec.h"
#include "plugin/type.h"
#include "tests/korvaneombrix/provider_fixture.h"

namespace kotest {
namespace {

// Calls the validate, open and close procedures on the harness's stub, as a host would, and
// compares the answers with what the emulator received and holds. Configurations are encoded with
// the type implied by the provider's own schema, and results are decoded with the same type. Open
// returns private bytes, which are all that close is given to find the user again. The last test
// goes round the provider and creates users through the client.
constexpr const char* kType = "korvaneombrix_temporary_database_user";

// The result stays null when the response carries none, and priv is handed unchanged to Close.
struct Opened {
  Value result;
  std::string priv;
  Diags diags;
};

// Summary and detail are joined so that a test can match text from either. Whatever is not an
// error is filed as a warning.
Diags DiagsOf(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& ds) {
  Diags out;
  for (const auto& d : ds) {
    const std::string text = d.summary() + ": " + d.detail();
    (d.severity() == tfplugin5::Diagnostic::ERROR ? out.errors : out.warnings).push_back(text);
  }
  return out;
}

class TemporaryUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    h_ = ProviderHarness::Start(&err);
    ASSERT_TRUE(h_) << err;
    // Must come from the same schema the provider serves, or encoding and decoding would not fit
    // the messages.
    type_ = plugin::ImpliedType(korvaneombrix::Provider()->ephemeral_resources.at(kType)->schema,
                                false);
    Diags d;
    project_ = h_->CreateProject("temporary-users", &d);
    ASSERT_TRUE(d.ok()) << d.text();
  }

  // The whole configuration as the host sends it: what is left out is null.
  Value Config(ValueMap attrs) const {
    // Lists the computed results as well, since the encoded object needs all of its attributes.
    // The roles start as an empty list because they are a block, not a null value.
    ValueMap m{{"project_id", Value(project_)}, {"database_name", Value()}, {"roles", ValueList{}},
               {"username_prefix", Value()},    {"ttl", Value()},           {"username", Value()},
               {"password", Value()},           {"expires_at", Value()}};
    // Entries given by the test replace the defaults above, so a test names only what it cares
    // about.
    for (auto& [k, v] : attrs) m[k] = std::move(v);
    return Value(std::move(m));
  }
  tfplugin5::DynamicValue DV(const Value& v) const {
    tfplugin5::DynamicValue dv;
    auto r = plugin::MsgpackEncode(v, type_);
    // An EXPECT is used because GoogleTest's ASSERT macros return without a value and so don't
    // compile in a function that returns one.
    EXPECT_TRUE(r.ok()) << r.err.message();
    dv.set_msgpack(r.value);
    return dv;
  }
  Diags Validate(const Value& cfg) {
    grpc::ClientContext ctx;
    tfplugin5::ValidateEphemeralResourceConfig::Request req;
    tfplugin5::ValidateEphemeralResourceConfig::Response resp;
    req.set_type_name(kType);
    *req.mutable_config() = DV(cfg);
    // A refused configuration still gives a successful call; the refusal travels in the
    // diagnostics. A failed status here means that the protocol itself broke.
    EXPECT_TRUE(h_->stub().ValidateEphemeralResourceConfig(&ctx, req, &resp).ok());
    return DiagsOf(resp.diagnostics());
  }
  Opened Open(const Value& cfg) {
    grpc::ClientContext ctx;
    tfplugin5::OpenEphemeralResource::Request req;
    tfplugin5::OpenEphemeralResource::Response resp;
    req.set_type_name(kType);
    *req.mutable_config() = DV(cfg);
    EXPECT_TRUE(h_->stub().OpenEphemeralResource(&ctx, req, &resp).ok());
    // The private bytes are copied even when the open failed, which lets a test check that they
    // are empty.
    Opened o{Value(), resp.private_(), DiagsOf(resp.diagnostics())};
    if (resp.has_result()) {
      auto r = plugin::MsgpackDecode(resp.result().msgpack(), type_);
      EXPECT_TRUE(r.ok()) << r.err.message();
      o.result = r.value;
    }
    return o;
  }
  // Sends no configuration and no result, so the private bytes alone must identify the user to
  // delete.
  Diags Close(const std::string& priv) {
    grpc::ClientContext ctx;
    tfplugin5::CloseEphemeralResource::Request req;
    tfplugin5::CloseEphemeralResource::Response resp;
    req.set_type_name(kType);
    req.set_private_(priv);
    EXPECT_TRUE(h_->stub().CloseEphemeralResource(&ctx, req, &resp).ok());
    return DiagsOf(resp.diagnostics());
  }
  // The usernames the service holds in the project.
  std::vector<std::string> Users() {
    // Reads through the provider's own data source, so the list reflects what the service would
    // report and not what open claimed.
    StateResult r = h_->ReadData(
        "korvaneombrix_database_users",
        h_->Config("korvaneombrix_database_users", {{"project_id", Value(project_)}}, true));
    EXPECT_TRUE(r.diags.ok()) << r.diags.text();
    std::vector<std::string> out;
    for (const Value& u : Attr(r.state, "results").as_list())
      out.push_back(Attr(u, "username").as_string());
    return out;
  }
  void Fault(nlohmann::json f) {
    std::string err;
    ASSERT_TRUE(h_->emulator().AddFault(f, &err)) << err;
  }

  std::unique_ptr<ProviderHarness> h_;
  plugin::Type type_;
  std::string project_;
};

TEST_F(TemporaryUserTest, OpenMakesAUserThatExpiresAndCloseDeletesIt) {
  // Taken before the open, so the expiry can be compared with a moment no later than the one it
  // was computed from.
  const auto before = std::chrono::system_clock::now();
  Opened o = Open(Config({{"ttl", Value("30m")},
                          {"roles", ValueList{Value(ValueMap{{"role_name", Value("readWrite")},
                                                             {"database_name", Value("orders")},
                                                             {"collection_name", Value()}})}}}));
  ASSERT_TRUE(o.diags.ok()) << o.diags.text();
  const std::string username = Attr(o.result, "username").as_string();
  const std::string password = Attr(o.result, "password").as_string();
  const std::string expires = Attr(o.result, "expires_at").as_string();
  // The configuration leaves the prefix out, so this also checks that the default "tmp-" is
  // applied.
  EXPECT_TRUE(std::regex_match(username, std::regex("tmp-[a-z0-9]{12}"))) << username;
  EXPECT_TRUE(std::regex_match(password, std::regex("[A-Za-z0-9]{32}"))) << password;
  EXPECT_EQ(Attr(o.result, "database_name"), Value("admin"));
  EXPECT_EQ(Attr(o.result, "ttl"), Value("30m"));

  // The expiry: half an hour from the open, in RFC 3339 UTC.
  std::tm tm{};
  ASSERT_NE(strptime(expires.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << expires;
  // timegm reads the fields as UTC; mktime would shift them by the local time zone.
  const auto at = std::chrono::system_clock::from_time_t(timegm(&tm));
  // The expiry loses its fraction of a second. An open at 10:00:00.9 gives 10:30:00, which is only
  // 29 minutes 59.1 seconds later, hence the second of slack.
  EXPECT_GE(at - before, std::chrono::minutes(30) - std::chrono::seconds(1)) << expires;
  // Half a minute of slack allows for a slow open.
  EXPECT_LE(at - before, std::chrono::minutes(30) + std::chrono::seconds(30)) << expires;

  auto posts = h_->Requests("POST", "groups/*/databaseUsers");
  ASSERT_EQ(posts.size(), 1u);
  auto body = nlohmann::json::parse(posts[0].value("body", ""));
  EXPECT_EQ(body.value("username", ""), username);
  EXPECT_EQ(body.value("password", ""), password);
  // The date sent to the service must be the same text the caller was given, or the two would
  // disagree on when the user ends.
  EXPECT_EQ(body.value("deleteAfterDate", ""), expires);
  EXPECT_EQ(body.value("databaseName", ""), "admin");
  // The null collection name is left out of the body and not sent as null.
  EXPECT_EQ(body["roles"],
            nlohmann::json::parse(R"([{"roleName":"readWrite","databaseName":"orders"}])"));
  EXPECT_EQ(Users(), std::vector<std::string>{username});

  // What close gets back names the user, never its password.
  EXPECT_NE(o.priv.find(username), std::string::npos);
  EXPECT_EQ(o.priv.find(password), std::string::npos);
  Diags closed = Close(o.priv);
  EXPECT_TRUE(closed.ok() && closed.warnings.empty()) << closed.text();
  EXPECT_TRUE(Users().empty());
  // A user already gone is no failure.
  closed = Close(o.priv);
  EXPECT_TRUE(closed.ok() && closed.warnings.empty()) << closed.text();
}

TEST_F(TemporaryUserTest, EachOpenHasItsOwnUser) {
  // Both users are open at once under the same prefix, so only the random part can keep their
  // names apart.
  Opened a = Open(Config({{"username_prefix", Value("ci.")}}));
  Opened b = Open(Config({{"username_prefix", Value("ci.")}}));
  ASSERT_TRUE(a.diags.ok() && b.diags.ok()) << a.diags.text() << b.diags.text();
  EXPECT_NE(Attr(a.result, "username"), Attr(b.result, "username"));
  EXPECT_NE(Attr(a.result, "password"), Attr(b.result, "password"));
  EXPECT_EQ(Users().size(), 2u);
  // Closes one at a time; the list must be empty only after both, and neither close may fail
  // because of the other.
  EXPECT_TRUE(Close(a.priv).ok());
  EXPECT_TRUE(Close(b.priv).ok());
  EXPECT_TRUE(Users().empty());
}

TEST_F(TemporaryUserTest, BadArgumentsAreRefusedBeforeAnyRequest) {
  const std::pair<ValueMap, const char*> cases[] = {
      {{{"ttl", Value("0s")}}, "`ttl` = \"0s\" is out of range"},
      {{{"ttl", Value("8d")}}, "`ttl` = \"8d\" is not a duration"},
      {{{"ttl", Value("soon")}}, "`ttl` = \"soon\" is not a duration"},
      {{{"ttl", Value("169h")}}, "`ttl` = \"169h\" is out of range"},
      {{{"username_prefix", Value("tmp/")}}, "`username_prefix` = \"tmp/\" may hold only"},
      {{{"username_prefix", Value("")}}, "`username_prefix` = \"\" must begin with a letter"},
  };
  for (const auto& [attrs, error] : cases) {
    // The same refusal is expected from both calls: a value may still be unknown during
    // validation, so open has to check it again.
    Diags v = Validate(Config(attrs));
    EXPECT_TRUE(v.Has(error)) << error << ": " << v.text();
    Opened o = Open(Config(attrs));
    EXPECT_TRUE(o.diags.Has(error)) << error << ": " << o.diags.text();
    // No private bytes means that a failed open leaves nothing for a close to delete.
    EXPECT_TRUE(o.priv.empty());
  }
  // Values not known yet pass the validate walk.
  EXPECT_TRUE(Validate(Config({{"ttl", Value::Unknown()}})).ok());
  // Counts over the whole test, so none of the six refused opens may have sent a create.
  EXPECT_TRUE(h_->Requests("POST", "groups/*/databaseUsers").empty());
}

// The service made the user but its answer was cut short: the open finds it by its name and
// makes no second one.
TEST_F(TemporaryUserTest, ALostCreateAnswerLeavesOneUser) {
  Fault({{"method", "POST"}, {"path", "groups/*/databaseUsers"}, {"action", "cut"}});
  Opened o = Open(Config({}));
  ASSERT_TRUE(o.diags.ok()) << o.diags.text();
  // Comparing the full list catches both a leftover second user and a returned name that the
  // service doesn't hold.
  EXPECT_EQ(Users(), std::vector<std::string>{Attr(o.result, "username").as_string()});
  EXPECT_TRUE(Close(o.priv).ok());
  EXPECT_TRUE(Users().empty());
}

TEST_F(TemporaryUserTest, AFailedDeleteIsAWarningNamingTheUserAndItsExpiry) {
  Opened o = Open(Config({}));
  ASSERT_TRUE(o.diags.ok()) << o.diags.text();
  Fault({{"method", "DELETE"},
         {"path", "groups/*/databaseUsers/*/*"},
         {"status", 500},
         {"count", -1}});
  Diags closed = Close(o.priv);
  // ok() looks at errors only, so the warning is counted separately below.
  EXPECT_TRUE(closed.ok()) << closed.text();
  ASSERT_EQ(closed.warnings.size(), 1u);
  const std::string& w = closed.warnings[0];
  EXPECT_NE(w.find("Temporary database user not deleted"), std::string::npos) << w;
  // The quotes are part of the search, so the name must appear as a complete quoted word.
  EXPECT_NE(w.find("\"" + Attr(o.result, "username").as_string() + "\""), std::string::npos) << w;
  // With the delete failed, the expiry tells the reader how long the user can remain.
  EXPECT_NE(w.find(Attr(o.result, "expires_at").as_string()), std::string::npos) << w;
}

// The service keeps a user's expiry date and removes the user once it has passed, also when
// no close comes.
TEST_F(TemporaryUserTest, TheServiceRemovesAUserPastItsExpiry) {
  // Works through the client because the ttl argument stops at one week and cannot give a date in
  // the past or in the year 2999. The default options supply the key pair for the digest login.
  ko::emulator::Options keys;
  auto client = korvaneombrix::Client::NewClient(std::make_shared<korvaneombrix::DigestTransport>(
      keys.public_key, keys.private_key, http::DefaultTransport()));
  // An error converts to true, so false here means that the address was accepted.
  ASSERT_FALSE(client->SetBaseURL(h_->emulator().BaseUrl()));
  auto make = [&](const std::string& name, const std::string& after) {
    korvaneombrix::DatabaseUser u;
    u.username = name;
    u.database_name = "admin";
    u.delete_after_date = after;
    return client->database_users->Create(base::Context::Background(), project_, u);
  };
  auto kept = make("kept", "2999-01-01T00:00:00Z");
  ASSERT_FALSE(kept.err) << kept.err.message();
  EXPECT_EQ(kept.value.delete_after_date, "2999-01-01T00:00:00Z");
  // The offset counts: this is 2019-12-31T23:00:00Z. The create itself succeeds, and the user is
  // then missing from the list.
  ASSERT_FALSE(make("expired", "2020-01-01T00:00:00+01:00").err);
  EXPECT_EQ(Users(), std::vector<std::string>{"kept"});
  // A date that cannot be parsed is refused at creation, not stored as a user without an expiry.
  EXPECT_TRUE(make("bad-date", "tomorrow").err);
}

}  // namespace
}  // namespace kotest
