// The plugin binary against the emulator binary, driven through the protocol as the host
// drives it: Stop ends a wait under way, the same process then serves new operations, and
// Shutdown during a wait still ends the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "plugin/msgpack_codec.h"
#include "plugin/serve/serve_handshake.h"
#include "plugin/type.h"
#include "proto/grpc_controller.grpc.pb.h"
#include "proto/tfplugin5.grpc.pb.h"
#include "tests/plugin/serve/serve_test_process.h"

namespace plugin {
namespace {

using namespace plugin::testing;
using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Drives two real child processes, a service emulator and the plugin, and plays the host's part
// over gRPC. Setup starts the emulator first, because the URL it prints goes into the plugin's
// Configure call, and then connects through the socket path in the plugin's handshake line. The
// test runs a cluster create on a second thread and watches the plugin's stderr to learn when it
// is waiting, so that Stop and Shutdown arrive during a wait. The strings below are matched
// against that log and the diagnostics, so they must follow the plugin's wording.
constexpr const char* kWaiting = "Waiting for state to become";
constexpr const char* kInterrupted = "operation interrupted: the host asked the provider to stop";
constexpr const char* kOrg = "5f0a0d0e0c0b0a0908070605";

// The wire type of a schema block.
Type BlockType(const tfplugin5::Schema::Block& b) {
  // MsgpackDecode needs the full object type, so nested blocks are added as attributes beside the
  // plain ones.
  std::map<std::string, Type> attrs;
  for (const auto& a : b.attributes()) {
    attrs[a.name()] = TypeFromJson(json::parse(a.type())).value;
  }
  for (const auto& nb : b.block_types()) {
    Type obj = BlockType(nb.block());
    // A SET block becomes a set of objects; every other nesting is treated as a list of objects.
    const bool set = nb.nesting() == tfplugin5::Schema::NestedBlock::SET;
    attrs[nb.type_name()] = Type::Collection(set ? Type::K::Set : Type::K::List, obj);
  }
  return Type::Object(attrs);
}

// Requests carry their values in the json field, while the states that come back are read from
// msgpack.
tfplugin5::DynamicValue Json(const json& j) {
  tfplugin5::DynamicValue dv;
  dv.set_json(j.dump());
  return dv;
}

std::string Errors(const google::protobuf::RepeatedPtrField<tfplugin5::Diagnostic>& diags) {
  std::string out;
  for (const auto& d : diags) out += d.summary() + " " + d.detail() + "; ";
  return out;
}

class ServeStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("KO_BUILD_DIR");
    const std::string dir = build ? build : ".";
    // mkdtemp overwrites the X characters in place, so this has to be a writable array, not a
    // pointer to a literal.
    char tmp[] = "/tmp/ko-stop-XXXXXX";
    ASSERT_NE(mkdtemp(tmp), nullptr);
    tmp_ = tmp;
    // Clusters stay CREATING for an hour: a create waits until it is interrupted.
    emulator_ = Process::Launch(
        {dir + "/korvaneombrix-emulator", "--cluster-create-delay", "1h", "--quiet"}, {});
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
    ASSERT_TRUE(emulator_);
    std::optional<std::string> url = emulator_->ReadLine(seconds(10));
    ASSERT_TRUE(url) << emulator_->Stderr();
    // ReadLine keeps the newline, which must not end up in base_url.
    url->pop_back();

    plugin_ = Process::Launch({dir + "/terraform-provider-korvaneombrix"},
                              {{kMagicCookieKey, kMagicCookieValue},
                               {"PLUGIN_PROTOCOL_VERSIONS", "5"},
                               {"TMPDIR", tmp_},
                               {"TF_LOG", "TRACE"}});
    ASSERT_TRUE(plugin_);
    std::optional<std::string> line = plugin_->ReadLine(seconds(10));
    ASSERT_TRUE(line) << plugin_->Stderr();
    const std::vector<std::string> f = HandshakeFields(*line);
    // An empty last field still counts: "a|b|" splits into three. Index 3 is the socket path used
    // to connect.
    ASSERT_EQ(f.size(), 6u) << *line;
    channel_ = Connect(f[3], grpc::InsecureChannelCredentials());
    stub_ = tfplugin5::Provider::NewStub(channel_);

    grpc::ClientContext schema_ctx;
    SetDeadline(schema_ctx);
    tfplugin5::GetProviderSchema::Response schema;
    ASSERT_TRUE(stub_->GetSchema(&schema_ctx, {}, &schema).ok());
    project_type_ = BlockType(schema.resource_schemas().at("korvaneombrix_project").block());

    // A ClientContext serves one call only, so each call gets its own.
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    tfplugin5::Configure::Request req;
    tfplugin5::Configure::Response resp;
    *req.mutable_config() = Json({{"public_key", "demo-public-key"},
                                  {"private_key", "demo-private-key"},
                                  {"base_url", *url}});
    ASSERT_TRUE(stub_->Configure(&ctx, req, &resp).ok());
    // The provider reports its own errors as diagnostics inside an OK reply, so the status alone
    // does not prove success.
    ASSERT_EQ(resp.diagnostics_size(), 0) << Errors(resp.diagnostics());
  }
  void TearDown() override { std::filesystem::remove_all(tmp_); }

  // Plans the create of `config`, then applies it, as the host does.
  tfplugin5::ApplyResourceChange::Response Create(const std::string& type, const json& config) {
    tfplugin5::PlanResourceChange::Response plan;
    {
      grpc::ClientContext ctx;
      SetDeadline(ctx);
      tfplugin5::PlanResourceChange::Request req;
      req.set_type_name(type);
      *req.mutable_proposed_new_state() = Json(config);
      *req.mutable_config() = Json(config);
      // EXPECT is used because ASSERT returns without a value and compiles only in void functions.
      EXPECT_TRUE(stub_->PlanResourceChange(&ctx, req, &plan).ok());
      EXPECT_EQ(plan.diagnostics_size(), 0) << Errors(plan.diagnostics());
    }
    grpc::ClientContext ctx;
    // Longer than SetDeadline's 10 seconds, since CreateWaitingCluster may poll for up to 30
    // seconds while this call is still pending.
    ctx.set_deadline(std::chrono::system_clock::now() + seconds(60));
    tfplugin5::ApplyResourceChange::Request req;
    tfplugin5::ApplyResourceChange::Response resp;
    req.set_type_name(type);
    *req.mutable_planned_state() = plan.planned_state();
    *req.mutable_config() = Json(config);
    grpc::Status s = stub_->ApplyResourceChange(&ctx, req, &resp);
    // A failed call becomes a diagnostic, so callers have one place to look for errors.
    if (!s.ok()) AddError(&resp, "call failed: " + s.error_message());
    return resp;
  }

  // A project create that must succeed; returns the project's identifier.
  std::string CreateProject(const std::string& name) {
    auto applied = Create("korvaneombrix_project", {{"name", name}, {"org_id", kOrg}});
    EXPECT_EQ(applied.diagnostics_size(), 0) << Errors(applied.diagnostics());
    Result<Value> st = MsgpackDecode(applied.new_state().msgpack(), project_type_);
    // An undecodable or null state yields an empty string, which the test asserts against.
    if (!st.ok() || st.value.is_null()) return "";
    return st.value.as_map().at("id").as_string();
  }

  // Starts a cluster create on a thread and returns once its wait is under way.
  std::thread CreateWaitingCluster(const std::string& project, const std::string& name,
                                   tfplugin5::ApplyResourceChange::Response* out) {
    // Taken before the thread starts, so a wait logged at once is not missed. The log is
    // cumulative: if it already holds one such line, the loop below looks for a second.
    const size_t waits = Count(kWaiting);
    // The strings are copied, but `out` is a bare pointer: its target must outlive the thread and
    // must not be read before the join.
    std::thread t([=, this] {
      *out = Create("korvaneombrix_cluster", {{"project_id", project},
                                              {"name", name},
                                              {"provider_name", "AWS"},
                                              {"provider_instance_size_name", "M10"}});
    });
    const auto end = std::chrono::steady_clock::now() + seconds(30);
    while (Count(kWaiting) == waits && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    // Does not return early on failure, because the caller must receive the thread and join it;
    // destroying a joinable thread ends the program.
    EXPECT_GT(Count(kWaiting), waits) << plugin_->Stderr();
    return t;
  }

  // Counts in a snapshot of what has been collected from stderr so far, so the result can only
  // grow between calls.
  size_t Count(const std::string& text) {
    const std::string err = plugin_->Stderr();
    size_t n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  }

  static void AddError(tfplugin5::ApplyResourceChange::Response* resp, const std::string& text) {
    auto* d = resp->add_diagnostics();
    d->set_severity(tfplugin5::Diagnostic::ERROR);
    d->set_summary(text);
  }

  // A failed ASSERT here leaves only this helper; the test itself goes on to its join.
  void Stop() {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    tfplugin5::Stop::Response resp;
    ASSERT_TRUE(stub_->Stop(&ctx, {}, &resp).ok());
    EXPECT_EQ(resp.error(), "");
  }

  std::string tmp_;
  // Members are destroyed in reverse order, so plugin_ goes before the emulator_ it talks to.
  // Process kills a child that is still running.
  std::unique_ptr<Process> emulator_, plugin_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<tfplugin5::Provider::Stub> stub_;
  Type project_type_;
};

TEST_F(ServeStopTest, StopEndsTheWaitUnderWayAndLaterOperationsRunOnTheSameProcess) {
  const std::string project = CreateProject("before-stop");
  ASSERT_FALSE(project.empty());

  tfplugin5::ApplyResourceChange::Response waited;
  std::thread create = CreateWaitingCluster(project, "slow", &waited);
  Stop();
  // The join must come before `waited` is read, because the thread writes it. The emulator's
  // one-hour delay means the create cannot finish by itself in time.
  create.join();
  // Exactly one diagnostic is expected, along with a state other than 0xc0, which is nil in
  // msgpack.
  ASSERT_EQ(waited.diagnostics_size(), 1);
  EXPECT_NE(waited.diagnostics(0).summary().find(kInterrupted), std::string::npos)
      << Errors(waited.diagnostics());
  // The cluster the service accepted stays recorded.
  EXPECT_NE(waited.new_state().msgpack(), std::string("\xc0", 1));

  // After the Stop answer the same process serves a create, its read included, as before.
  const std::string later = CreateProject("after-stop");
  ASSERT_FALSE(later.empty());
  EXPECT_NE(later, project);

  // Shutdown during a wait: the wait ends and the process exits, as the host expects.
  tfplugin5::ApplyResourceChange::Response cut;
  std::thread second = CreateWaitingCluster(later, "slow", &cut);
  {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    ::plugin::Empty req, resp;
    EXPECT_TRUE(::plugin::GRPCController::NewStub(channel_)->Shutdown(&ctx, req, &resp).ok());
  }
  // ExitStatus gives nullopt if the process is still running after two seconds and -1 if a signal
  // killed it, so only a normal exit with code 0 passes.
  EXPECT_EQ(plugin_->ExitStatus(milliseconds(2000)), std::optional<int>(0)) << plugin_->Stderr();
  second.join();
  EXPECT_EQ(Count("plugin stop took too long"), 0u) << plugin_->Stderr();
}

}  // namespace
}  // namespace plugin
