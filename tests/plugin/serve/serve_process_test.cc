// The plugin binary launched as the host launches it: handshake, mutual TLS,
// health, schema, shutdown, refusals, signals and parent death.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "plugin/serve/serve_handshake.h"
#include "plugin/serve/tls_cert.h"
#include "plugin/serve/tls_credentials.h"
#include "proto/grpc_broker.grpc.pb.h"
#include "proto/grpc_controller.grpc.pb.h"
#include "proto/grpc_stdio.grpc.pb.h"
#include "proto/tfplugin5.grpc.pb.h"
#include "tests/plugin/serve/serve_test_process.h"

namespace plugin {
namespace {

using namespace plugin::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The host waits this long for the process to end after Shutdown, then kills it.
constexpr milliseconds kHostExitWait(2000);
constexpr milliseconds kStreamsExitWait(30000);
constexpr milliseconds kHandshakeWait(10000);

// Any failure of stat counts as absent, not just a missing file.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each test gets its own temporary directory and a fresh client certificate, so sockets and keys
// are not shared between tests. The usual path is HostEnv, Start, HandshakeFields, a channel, then
// Shutdown and a check of the exit status.
class ServeProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("KO_BUILD_DIR");
    binary_ = std::string(build ? build : ".") + "/terraform-provider-korvaneombrix";
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/ko-serve-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp_ = dir;
    Result<Certificate> c = GenerateCertificate();
    ASSERT_TRUE(c.ok());
    client_ = c.value;
  }
  void TearDown() override { std::filesystem::remove_all(tmp_); }

  // The tls flag decides whether the client certificate is passed. With it the plugin answers with
  // its own certificate in the sixth handshake field and expects mutual TLS; without it that field
  // is empty and the channel is plaintext.
  Env HostEnv(bool tls) {
    Env env{{kMagicCookieKey, kMagicCookieValue},
            {"PLUGIN_PROTOCOL_VERSIONS", "5,6"},
            {"PLUGIN_MIN_PORT", "0"},
            {"PLUGIN_MAX_PORT", "0"},
            {"TMPDIR", tmp_}};
    if (tls) env["PLUGIN_CLIENT_CERT"] = client_.cert_pem;
    return env;
  }

  // Launches the plugin and reads its handshake line.
  std::unique_ptr<Process> Start(const Env& env, std::string* line) {
    // A launch that fails gives null, while a plugin that prints nothing in time gives a process
    // and an empty line. Callers therefore check the pointer first and the line or its field count
    // next.
    auto p = Process::Launch({binary_}, env);
    if (!p) return nullptr;
    std::optional<std::string> l = p->ReadLine(kHandshakeWait);
    *line = l.value_or("");
    return p;
  }

  // Field 3 is the socket path and field 5 the server's certificate. at() throws on a short list,
  // so callers assert six fields before they come here.
  std::shared_ptr<grpc::Channel> MutualTls(const std::vector<std::string>& fields) {
    Result<std::string> server_pem = PemFromHandshakeField(fields.at(5));
    EXPECT_TRUE(server_pem.ok()) << server_pem.err.message();
    return Connect(fields.at(3), MutualTlsChannelCredentials(client_, server_pem.value));
  }

  // Returns the call's status without asserting on it, so a test can go on to check the exit and
  // join its threads even when the call fails.
  static grpc::Status Shutdown(const std::shared_ptr<grpc::Channel>& ch) {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    ::plugin::Empty req, resp;
    return ::plugin::GRPCController::NewStub(ch)->Shutdown(&ctx, req, &resp);
  }

  std::string binary_;
  std::string tmp_;
  Certificate client_;
};

TEST_F(ServeProcessTest, MutualTlsSessionFromHandshakeToShutdown) {
  std::string line;
  auto p = Start(HostEnv(true), &line);
  ASSERT_TRUE(p);
  ASSERT_FALSE(line.empty()) << p->Stderr();
  // back() on an empty string is undefined, which is why the check for an empty line comes first
  // and is an ASSERT.
  ASSERT_EQ(line.back(), '\n');
  const std::vector<std::string> f = HandshakeFields(line);
  ASSERT_EQ(f.size(), 6u) << line;
  EXPECT_EQ(f[0], "1");
  EXPECT_EQ(f[1], "5");
  EXPECT_EQ(f[2], "unix");
  // rfind with position 0 can match only at the start, so this tests that the path begins with the
  // prefix. It shows that the plugin placed its socket under the TMPDIR it was given.
  EXPECT_EQ(f[3].rfind(tmp_ + "/plugin", 0), 0u) << f[3];
  // A Unix socket address on Linux has 108 bytes for the path, which leaves 107 once the
  // terminating NUL is counted.
  EXPECT_LE(f[3].size(), 107u);
  struct stat st;
  ASSERT_EQ(stat(f[3].c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(f[4], "grpc");
  EXPECT_GT(f[5].size(), 50u);

  auto ch = MutualTls(f);
  int status = 0;
  // In the gRPC health protocol the empty name asks about the server as a whole, so both the named
  // service and the server must report serving.
  for (const std::string service : {"plugin", ""}) {
    grpc::Status s = HealthCheck(ch, service, &status);
    ASSERT_TRUE(s.ok()) << s.error_message();
    EXPECT_EQ(status, kServing) << service;
  }

  {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    tfplugin5::GetProviderSchema::Request req;
    tfplugin5::GetProviderSchema::Response resp;
    grpc::Status s = tfplugin5::Provider::NewStub(ch)->GetSchema(&ctx, req, &resp);
    ASSERT_TRUE(s.ok()) << s.error_code() << " " << s.error_message();
    ASSERT_TRUE(resp.has_provider());
    bool has_public_key = false;
    for (const auto& a : resp.provider().block().attributes()) {
      has_public_key |= a.name() == "public_key";
    }
    EXPECT_TRUE(has_public_key);
  }

  // The host keeps the stdio and broker streams open; Shutdown must end them.
  grpc::ClientContext stdio_ctx, broker_ctx;
  auto stdio = ::plugin::GRPCStdio::NewStub(ch)->StreamStdio(&stdio_ctx, {});
  auto broker = ::plugin::GRPCBroker::NewStub(ch)->StartStream(&broker_ctx);
  ASSERT_TRUE(broker->Write(::plugin::ConnInfo()));
  // Read blocks until data arrives or the stream ends, so each stream is read on its own thread
  // and this one stays free to call Shutdown.
  std::thread stdio_reader([&] {
    ::plugin::StdioData d;
    EXPECT_FALSE(stdio->Read(&d)) << "the plugin sent stdio data";
  });
  std::thread broker_reader([&] {
    ::plugin::ConnInfo c;
    // Whatever arrives is dropped; the loop ends when Read returns false at the end of the stream.
    while (broker->Read(&c)) {
    }
  });

  grpc::Status s = Shutdown(ch);
  // From the start of the threads to their joins the checks must be EXPECT. A failed ASSERT would
  // return with joinable threads, and their destructors would terminate the whole test program.
  EXPECT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(p->ExitStatus(kHostExitWait), std::optional<int>(0)) << p->Stderr();
  stdio_reader.join();
  broker_reader.join();
  EXPECT_FALSE(Exists(f[3]));
  // After the handshake line stdout must stay empty up to the exit.
  EXPECT_EQ(p->RestOfStdout(), "");
}

// Streams that only stay open take no thread from the calls: with 300 of them open on the
// host's connection, calls are served, and Shutdown still ends every stream and the process.
TEST_F(ServeProcessTest, ManyOpenStreamsLeaveCallsServedAndShutdownEndsThem) {
  std::string line;
  auto p = Start(HostEnv(true), &line);
  ASSERT_TRUE(p);
  const std::vector<std::string> f = HandshakeFields(line);
  ASSERT_EQ(f.size(), 6u) << line << p->Stderr();
  auto ch = MutualTls(f);
  // Each round opens one stdio and one broker stream, so 150 rounds hold 300 streams.
  constexpr int kEach = 150;
  // Members are destroyed in reverse order, so the streams go before the contexts they use. A
  // ClientContext can be neither copied nor moved, hence the heap allocation that lets the vector
  // grow without touching it.
  struct Held {
    grpc::ClientContext stdio_ctx, broker_ctx;
    std::unique_ptr<grpc::ClientReader<::plugin::StdioData>> stdio;
    std::unique_ptr<grpc::ClientReaderWriter<::plugin::ConnInfo, ::plugin::ConnInfo>> broker;
  };
  std::vector<std::unique_ptr<Held>> held;
  for (int i = 0; i < kEach; ++i) {
    auto h = std::make_unique<Held>();
    // Long enough that a loaded machine never ends them before the Shutdown does.
    h->stdio_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::minutes(2));
    h->broker_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::minutes(2));
    h->stdio = ::plugin::GRPCStdio::NewStub(ch)->StreamStdio(&h->stdio_ctx, {});
    h->broker = ::plugin::GRPCBroker::NewStub(ch)->StartStream(&h->broker_ctx);
    ASSERT_TRUE(h->broker->Write(::plugin::ConnInfo()));
    held.push_back(std::move(h));
  }

  // Both kinds of call have to succeed within their own deadlines while all 300 streams are still
  // open.
  for (int i = 0; i < 3; ++i) {
    grpc::ClientContext ctx;
    SetDeadline(ctx);
    tfplugin5::GetProviderSchema::Request req;
    tfplugin5::GetProviderSchema::Response resp;
    grpc::Status s = tfplugin5::Provider::NewStub(ch)->GetSchema(&ctx, req, &resp);
    ASSERT_TRUE(s.ok()) << s.error_code() << " " << s.error_message();
    EXPECT_TRUE(resp.has_provider());
    int status = 0;
    EXPECT_TRUE(HealthCheck(ch, "plugin", &status).ok());
  }

  grpc::Status s = Shutdown(ch);
  EXPECT_TRUE(s.ok()) << s.error_message();
  // The host keeps reading its streams meanwhile; each ends with the status OK.
  std::vector<grpc::Status> ends;
  // Finish blocks until its stream has ended, so it runs beside the wait for the exit. The vector
  // of statuses is written by this thread alone and read after the join, so it needs no lock.
  std::thread reader([&] {
    for (auto& h : held) {
      ends.push_back(h->stdio->Finish());
      ends.push_back(h->broker->Finish());
    }
  });
  // The process bounds its own stop (tested apart); here it must end at all, so the wait is
  // generous enough for 300 streams on a loaded machine.
  EXPECT_EQ(p->ExitStatus(kStreamsExitWait), std::optional<int>(0)) << p->Stderr();
  reader.join();
  for (const grpc::Status& e : ends) {
    EXPECT_TRUE(e.ok()) << e.error_code() << " " << e.error_message();
  }
  EXPECT_FALSE(Exists(f[3]));
}

TEST_F(ServeProcessTest, RefusesToRunWithoutTheCookie) {
  // The empty string stands for a cookie that is absent: the variable is erased, not set to an
  // empty value. The second round sets a value that does not match.
  for (const char* cookie : {"", "wrong"}) {
    Env env = HostEnv(true);
    if (*cookie) {
      env[kMagicCookieKey] = cookie;
    } else {
      env.erase(kMagicCookieKey);
    }
    auto p = Process::Launch({binary_}, env);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ExitStatus(seconds(10)), std::optional<int>(1));
    EXPECT_EQ(p->RestOfStdout(), "");
    // The comparison below is with the whole of stderr, so it has to wait until the stream is
    // closed; earlier it could see part of the message.
    EXPECT_TRUE(p->WaitForStderrClosed(seconds(10)));
    EXPECT_EQ(p->Stderr(), kNotAPluginMessage);
  }
}

TEST_F(ServeProcessTest, RefusesAnUnreadableClientCertificate) {
  Env env = HostEnv(true);
  // The PEM markers are intact but the body is not a certificate, so the plugin must fail on the
  // content and exit with 1 before it prints a handshake.
  env["PLUGIN_CLIENT_CERT"] = "-----BEGIN CERTIFICATE-----\ngarbage\n-----END CERTIFICATE-----\n";
  auto p = Process::Launch({binary_}, env);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->ExitStatus(seconds(10)), std::optional<int>(1));
  EXPECT_EQ(p->RestOfStdout(), "");
  EXPECT_TRUE(p->WaitForStderr("PLUGIN_CLIENT_CERT", seconds(10))) << p->Stderr();
}

TEST_F(ServeProcessTest, OnlyTheHostsCertificateMayCall) {
  std::string line;
  auto p = Start(HostEnv(true), &line);
  ASSERT_TRUE(p);
  const std::vector<std::string> f = HandshakeFields(line);
  ASSERT_EQ(f.size(), 6u) << line << p->Stderr();
  Result<std::string> server_pem = PemFromHandshakeField(f[5]);
  ASSERT_TRUE(server_pem.ok());

  // Three callers must fail: one that trusts the server but presents no certificate, one whose
  // certificate is well formed but is not the one passed in the environment, and one that speaks
  // plaintext.
  grpc::SslCredentialsOptions no_cert;
  no_cert.pem_root_certs = server_pem.value;
  Result<Certificate> stranger = GenerateCertificate();
  ASSERT_TRUE(stranger.ok());
  int status = 0;
  EXPECT_FALSE(HealthCheck(Connect(f[3], grpc::SslCredentials(no_cert)), "plugin", &status).ok());
  EXPECT_FALSE(
      HealthCheck(Connect(f[3], MutualTlsChannelCredentials(stranger.value, server_pem.value)),
                  "plugin", &status)
          .ok());
  EXPECT_FALSE(
      HealthCheck(Connect(f[3], grpc::InsecureChannelCredentials()), "plugin", &status).ok());

  // The expected client connects last, which shows that the failures above came from the
  // credentials and that the refused connections did not stop the server.
  auto ch = MutualTls(f);
  EXPECT_TRUE(HealthCheck(ch, "plugin", &status).ok());
  EXPECT_TRUE(Shutdown(ch).ok());
  EXPECT_EQ(p->ExitStatus(kHostExitWait), std::optional<int>(0)) << p->Stderr();
}

TEST_F(ServeProcessTest, PlaintextHandshakeInTheSocketDirectoryWithVersionWarnings) {
  const std::string dir = tmp_ + "/sockets";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  Env env = HostEnv(false);
  // Version 3 is not offered and x is not a number, so the choice falls back to 5 and x gives one
  // warning, expected on stderr below.
  env["PLUGIN_PROTOCOL_VERSIONS"] = "3,x";
  env["PLUGIN_UNIX_SOCKET_DIR"] = dir;
  // A process may give its own file to its own group without privileges, so the test's own group
  // id works for an ordinary user.
  env["PLUGIN_UNIX_SOCKET_GROUP"] = std::to_string(getgid());
  std::string line;
  auto p = Start(env, &line);
  ASSERT_TRUE(p);
  const std::vector<std::string> f = HandshakeFields(line);
  ASSERT_EQ(f.size(), 6u) << line << p->Stderr();
  EXPECT_EQ(line, "1|5|unix|" + f[3] + "|grpc|\n");
  EXPECT_EQ(f[3].rfind(dir + "/plugin", 0), 0u) << f[3];
  struct stat st;
  ASSERT_EQ(stat(f[3].c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for owner and
  // group, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_TRUE(p->WaitForStderr("server sent invalid plugin version \"x\"", seconds(10)));

  auto ch = Connect(f[3], grpc::InsecureChannelCredentials());
  int status = 0;
  EXPECT_TRUE(HealthCheck(ch, "plugin", &status).ok());
  EXPECT_EQ(status, kServing);
  EXPECT_TRUE(Shutdown(ch).ok());
  EXPECT_EQ(p->ExitStatus(kHostExitWait), std::optional<int>(0)) << p->Stderr();
  EXPECT_FALSE(Exists(f[3]));
}

TEST_F(ServeProcessTest, InterruptsAreCountedAndIgnored) {
  std::string line;
  auto p = Start(HostEnv(false), &line);
  ASSERT_TRUE(p);
  const std::vector<std::string> f = HandshakeFields(line);
  ASSERT_EQ(f.size(), 6u) << line << p->Stderr();
  kill(p->pid(), SIGINT);
  // The second signal waits until the first has been counted. Two pending SIGINTs merge into one,
  // so sending them back to back could leave the count at 1.
  ASSERT_TRUE(p->WaitForStderr("count=1", seconds(10))) << p->Stderr();
  kill(p->pid(), SIGINT);
  EXPECT_TRUE(p->WaitForStderr("plugin received interrupt signal, ignoring: count=2", seconds(10)))
      << p->Stderr();
  // An empty result after a zero wait means that the plugin is still running; the calls below then
  // show that it still serves.
  EXPECT_FALSE(p->ExitStatus(milliseconds(0)));
  auto ch = Connect(f[3], grpc::InsecureChannelCredentials());
  int status = 0;
  EXPECT_TRUE(HealthCheck(ch, "plugin", &status).ok());
  EXPECT_TRUE(Shutdown(ch).ok());
  EXPECT_EQ(p->ExitStatus(kHostExitWait), std::optional<int>(0)) << p->Stderr();
}

TEST_F(ServeProcessTest, EndsAndRemovesItsSocketWhenTheHostDies) {
  // A stand-in host: a shell that starts the plugin, prints its pid, then waits.
  auto host = Process::Launch(
      {"/bin/sh", "-c", "\"$0\" & echo \"pid $!\"; exec sleep 600", binary_}, HostEnv(false));
  ASSERT_TRUE(host);
  std::string socket;
  bool have_pid = false;
  // The shell and the plugin write to the same stdout, so the pid line and the handshake line may
  // come in either order. The loop reads until it has seen both.
  while (socket.empty() || !have_pid) {
    std::optional<std::string> l = host->ReadLine(kHandshakeWait);
    ASSERT_TRUE(l) << host->Stderr();
    if (l->rfind("pid ", 0) == 0) {
      have_pid = true;
    } else {
      std::vector<std::string> f = HandshakeFields(*l);
      ASSERT_EQ(f.size(), 6u) << *l;
      socket = f[3];
    }
  }
  ASSERT_TRUE(Exists(socket));
  // SIGKILL cannot be caught, so the host gets no chance to call Shutdown or pass anything on.
  // Because the shell replaced itself with sleep through exec, this pid is still the plugin's
  // parent and no other child is left holding stderr open.
  kill(host->pid(), SIGKILL);
  // stderr closes once the plugin, its last writer, has ended.
  EXPECT_TRUE(host->WaitForStderrClosed(seconds(10))) << host->Stderr();
  // Checked after stderr has closed, since the plugin may still be removing its socket before
  // that.
  EXPECT_FALSE(Exists(socket));
}

}  // namespace
}  // namespace plugin
