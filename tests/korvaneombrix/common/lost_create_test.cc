// A create whose answer was lost, against the emulator: the service made the object, then
// the answer to the create came back empty or not at all.
#include "korvaneombrix/common/lost_create.h"

#include <gtest/gtest.h>

#include "client/korvaneombrix/all.h"
#include "client/korvaneombrix/digest_transport.h"
#include "emulator/server.h"
#include "http/curl_transport.h"

namespace korvaneombrix {
namespace {

// The read role on admin.
Role ReadRole() {
  Role r;
  r.role_name = "read";
  r.database_name = "admin";
  return r;
}

// Shorthand for the context without cancellation that the calls below pass.
const Context* Bg() { return Context::Background(); }

// Starts one emulator for the whole suite and empties it before each test. The tests therefore
// depend on SetUp having made the project "alpha" anew, with its identifier in project_.
class LostCreateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    emulator_ = new ko::emulator::Emulator();
    std::string error;
    // A failed start is only noted here, and SetUp reports it in each test. An empty start_error_
    // means success, so a failure without a text gets one.
    if (!emulator_->Start(options_, &error)) start_error_ = error.empty() ? "no emulator" : error;
  }
  static void TearDownTestSuite() {
    delete emulator_;
    emulator_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(start_error_.empty()) << start_error_;
    // Clears what the previous test left; otherwise the create of "alpha" below would find the
    // name taken.
    emulator_->Reset();
    auto digest = std::make_shared<DigestTransport>(options_.public_key, options_.private_key,
                                                    http::DefaultTransport());
    client_ = Client::NewClient(digest);
    // SetBaseURL returns an error, so false means that the address was accepted.
    ASSERT_FALSE(client_->SetBaseURL(emulator_->BaseUrl()));
    Project p;
    p.name = "alpha";
    p.org_id = options_.default_org_id;
    auto made = client_->projects->Create(Bg(), p);
    ASSERT_FALSE(made.err) << made.err.message();
    project_ = made.value.id;
  }

  // Arms a fault for the next POST to `path`, sends a create like the resource does, and
  // classifies its result.
  template <class F>
  LostAnswer CreateWithFault(const nlohmann::json& fault, F&& create) {
    // The caller's fault gives the path and the kind of failure. The method is added to a copy,
    // and the fault is armed just before create() sends its request.
    nlohmann::json f = fault;
    f["method"] = "POST";
    EXPECT_TRUE(emulator_->AddFault(f));
    return create();
  }

  // The options are used both to start the emulator and to sign the client's requests, so the keys
  // on the two sides agree.
  static inline ko::emulator::Options options_;
  static inline ko::emulator::Emulator* emulator_ = nullptr;
  static inline std::string start_error_;
  std::shared_ptr<Client> client_;
  std::string project_;
};

TEST_F(LostCreateTest, ClassifiesHowTheAnswerWasLost) {
  Project p;
  p.org_id = options_.default_org_id;
  p.name = "beta";
  // Sends the create and passes on the three things the classification needs: the response, the
  // error, and whether the decoded project came without an id. The last one tells an empty JSON
  // object apart from a usable answer.
  auto send = [&] {
    auto r = client_->projects->Create(Bg(), p);
    return ClassifyLostAnswer(r.resp, r.err, r.value.id.empty());
  };
  // A success status with nothing to decode, and below it one whose JSON breaks off in the middle
  // of the id: both mean that the service accepted the create.
  EXPECT_EQ(CreateWithFault({{"path", "groups"}, {"status", 200}}, send), LostAnswer::kUndecoded);
  EXPECT_EQ(CreateWithFault({{"path", "groups"}, {"status", 201}, {"body", "{\"id\": \"5f"}}, send),
            LostAnswer::kUndecoded);
  EXPECT_EQ(CreateWithFault(
                {{"path", "groups"}, {"status", 200}, {"json", nlohmann::json::object()}}, send),
            LostAnswer::kUndecoded);  // decodes, but names no object
  // Neither a reset nor a closed connection gives a status, so it stays open whether the project
  // was made.
  EXPECT_EQ(CreateWithFault({{"path", "groups"}, {"action", "reset"}}, send),
            LostAnswer::kNoAnswer);
  EXPECT_EQ(CreateWithFault({{"path", "groups"}, {"action", "close"}}, send),
            LostAnswer::kNoAnswer);
  // A refusal is a complete answer. The create failed, but nothing was lost, so there is nothing
  // to recover.
  EXPECT_EQ(CreateWithFault({{"path", "groups"}, {"status", 409}}, send), LostAnswer::kNone);
  EXPECT_EQ(send(), LostAnswer::kNone);  // no fault: a normal answer
}

TEST_F(LostCreateTest, AfterA2xxTheObjectFoundIsAdoptedOrTheLossReported) {
  // "alpha" exists: as if the service had made it and then sent an empty answer.
  LostCreate p = RecoverProjectCreate(Bg(), *client_, LostAnswer::kUndecoded,
                                      base::Error("unexpected end of JSON input"),
                                      options_.default_org_id, "alpha");
  EXPECT_TRUE(p.adopt) << p.err.message();
  // The identifier comes from the lookup by name and must be that of the project made in SetUp.
  EXPECT_EQ(p.id, project_);

  // With no error passed in, the message opens with a sentence of its own in place of the
  // decoder's text.
  LostCreate gone = RecoverProjectCreate(Bg(), *client_, LostAnswer::kUndecoded, {},
                                         options_.default_org_id, "never-made");
  EXPECT_FALSE(gone.adopt);
  EXPECT_EQ(gone.err.message(),
            "the service's answer did not identify the object; the service accepted the create, "
            "but project \"never-made\" was not found afterwards");

  // The user is really made first, so the recovery below has something to find by project and
  // name.
  DatabaseUser u;
  u.username = "app";
  u.password = "pw";
  u.database_name = "admin";
  u.group_id = project_;
  u.roles = {ReadRole()};
  ASSERT_FALSE(client_->database_users->Create(Bg(), project_, u).err);
  EXPECT_TRUE(
      RecoverDatabaseUserCreate(Bg(), *client_, LostAnswer::kUndecoded, {}, project_, "app").adopt);

  std::vector<ProjectIPWhitelist> entries(1);
  entries[0].cidr_block = "10.1.0.0/16";
  ASSERT_FALSE(client_->project_ip_whitelist->Create(Bg(), project_, entries).err);
  EXPECT_TRUE(
      RecoverWhitelistCreate(Bg(), *client_, LostAnswer::kUndecoded, {}, project_, {"10.1.0.0/16"})
          .adopt);
  // After a 2xx every requested entry must be there.
  LostCreate partial = RecoverWhitelistCreate(Bg(), *client_, LostAnswer::kUndecoded, {}, project_,
                                              {"10.1.0.0/16", "10.2.0.0/16"});
  EXPECT_FALSE(partial.adopt);
  EXPECT_NE(partial.err.message().find("was not found afterwards"), std::string::npos);
}

TEST_F(LostCreateTest, AfterAFailedExchangeTheObjectIsNamedNeverAdopted) {
  // Stands for the transport's failure in the calls below; the recovered messages are compared
  // with its text.
  const base::Error reset("Recv failure: Connection reset by peer");
  LostCreate p = RecoverProjectCreate(Bg(), *client_, LostAnswer::kNoAnswer, reset,
                                      options_.default_org_id, "alpha");
  // The project is found, but without a 2xx nothing proves that this create made it, so it is
  // named and left to the user.
  EXPECT_FALSE(p.adopt);
  // The whole text is compared: first the transport's error, then the object with its id, then the
  // import command. A change of wording in the recovery has to be made here too.
  EXPECT_EQ(p.err.message(),
            "Recv failure: Connection reset by peer; found project \"alpha\" (id " + project_ +
                ") at the service, not in the state: if this apply made it, import "
                "it with \"tofu import korvaneombrix_project.<name> " +
                project_ + "\" (or terraform import), otherwise remove it or choose another name");

  // Nothing there: the transport's error, unchanged, so the next apply simply creates it.
  LostCreate none = RecoverProjectCreate(Bg(), *client_, LostAnswer::kNoAnswer, reset,
                                         options_.default_org_id, "beta");
  EXPECT_FALSE(none.adopt);
  EXPECT_EQ(none.err.message(), reset.message());

  DatabaseUser u;
  u.username = "app";
  u.password = "pw";
  u.database_name = "admin";
  u.group_id = project_;
  u.roles = {ReadRole()};
  ASSERT_FALSE(client_->database_users->Create(Bg(), project_, u).err);
  LostCreate user =
      RecoverDatabaseUserCreate(Bg(), *client_, LostAnswer::kNoAnswer, reset, project_, "app");
  EXPECT_FALSE(user.adopt);
  // The command must carry the form the importer takes, project and username joined by a hyphen.
  EXPECT_NE(user.err.message().find("\"tofu import korvaneombrix_database_user.<name> " + project_ +
                                    "-app\""),
            std::string::npos)
      << user.err.message();

  std::vector<ProjectIPWhitelist> entries(1);
  entries[0].ip_address = "1.2.3.4";
  ASSERT_FALSE(client_->project_ip_whitelist->Create(Bg(), project_, entries).err);
  // Two entries are asked for and one exists. After a lost connection that is enough to report it,
  // and the message names just the one found, whereas after a 2xx a partial match counts as not
  // found.
  LostCreate wl = RecoverWhitelistCreate(Bg(), *client_, LostAnswer::kNoAnswer, reset, project_,
                                         {"1.2.3.4", "10.9.0.0/16"});
  EXPECT_FALSE(wl.adopt);
  EXPECT_NE(wl.err.message().find("found whitelist entries 1.2.3.4 of project " + project_ +
                                  " at the service"),
            std::string::npos)
      << wl.err.message();
  EXPECT_NE(wl.err.message().find("korvaneombrix_project_ip_whitelist.<name> " + project_),
            std::string::npos);

  // A lookup that itself fails says so, and adopts nothing.
  ASSERT_TRUE(
      emulator_->AddFault({{"method", "GET"}, {"path", "groups/byName/*"}, {"status", 500}}));
  // "alpha" does exist, but the lookup by name now answers 500, so the result must be neither
  // "found" nor the plain transport error that stands for "nothing there".
  LostCreate unsure = RecoverProjectCreate(Bg(), *client_, LostAnswer::kNoAnswer, reset,
                                           options_.default_org_id, "alpha");
  EXPECT_FALSE(unsure.adopt);
  EXPECT_NE(unsure.err.message().find("whether project \"alpha\" was made could not be checked"),
            std::string::npos)
      << unsure.err.message();
}

}  // namespace
}  // namespace korvaneombrix
