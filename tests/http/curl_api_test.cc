// libcurl is loaded by the first request or URL parse, not at start-up, and a library
// that cannot be loaded is an error value. Each case runs in a fresh copy of this test
// program (a "threadsafe" death test re-executes it), where libcurl is not yet loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "http/curl_api.h"
#include "http/curl_transport.h"
#include "http/url.h"
#include "plugin/serve/serve_handshake.h"
#include "proto/tfplugin5.grpc.pb.h"
#include "tests/plugin/serve/serve_test_process.h"

namespace http {
namespace {

namespace fs = std::filesystem;

bool CurlLoaded() {
  void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (h != nullptr) dlclose(h);
  return h != nullptr;
}

// Ends the child: status 0 with "ok", or 1 with what went wrong.
[[noreturn]] void Finish(const std::string& failure) {
  std::fprintf(stderr, "%s\n", failure.empty() ? "ok" : failure.c_str());
  std::fflush(stderr);
  _exit(failure.empty() ? 0 : 1);
}

class CurlApiTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override {
    unsetenv("LD_LIBRARY_PATH");
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // A directory, searched first by the child, holding `libcurl.so.4` made by `make`.
  template <typename Make>
  void FakeLibcurl(Make make) {
    char d[] = "/tmp/ko-curl-XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir_ = d;
    make(dir_ + "/libcurl.so.4");
    setenv("LD_LIBRARY_PATH", dir_.c_str(), 1);
  }
  std::string dir_;
};

TEST_F(CurlApiTest, TransportsAreMadeWithoutLoadingLibcurlAndTheFirstUseLoadsIt) {
  EXPECT_EXIT(
      {
        CurlTransport own;
        RoundTripperPtr shared = DefaultTransport();
        if (CurlLoaded()) Finish("libcurl loaded by making a transport");
        HttpRequest req;
        req.method = "GET";
        req.url = "ftp://example.com/";
        Result<std::shared_ptr<HttpResponse>> r = own.RoundTrip(req);
        if (!r.err || r.err.message() != "unsupported protocol scheme \"ftp\"") {
          Finish("round trip: " + (r.err ? r.err.message() : std::string("no error")));
        }
        if (!CurlLoaded()) Finish("libcurl not loaded by the first round trip");
        Finish("");
      },
      ::testing::ExitedWithCode(0), "ok");
  EXPECT_EXIT(
      {
        Result<Url> u = Url::Parse("https://example.com:8443/a%2Fb?q=1#frag");
        if (!u.ok()) Finish("parse: " + u.err.message());
        if (u.value.String() != "https://example.com:8443/a%2Fb?q=1") Finish(u.value.String());
        Finish(CurlLoaded() ? "" : "libcurl not loaded by the first parse");
      },
      ::testing::ExitedWithCode(0), "ok");
}

// What a failed load gives: the same error from the loader every time, a failed parse,
// and a failed round trip; never a crash.
void ExpectLoadFailure() {
  const std::string prefix = "libcurl could not be loaded: ";
  std::string first, second;
  if (LoadCurl(&first) != nullptr || LoadCurl(&second) != nullptr) Finish("loaded");
  if (first.rfind(prefix, 0) != 0 || first.size() == prefix.size()) Finish("error: " + first);
  if (second != first) Finish("second error: " + second);
  Result<Url> u = Url::Parse("http://example.com/");
  if (u.ok() || u.err.message() != "parse \"http://example.com/\": " + first) {
    Finish("parse: " + (u.ok() ? std::string("ok") : u.err.message()));
  }
  if (!RequestURIOf("http://example.com/x").empty()) Finish("request URI of an unparsed URL");
  CurlTransport t;
  HttpRequest req;
  req.method = "GET";
  req.url = "http://127.0.0.1:1/";
  for (int i = 0; i < 2; ++i) {
    Result<std::shared_ptr<HttpResponse>> r = t.RoundTrip(req);
    if (r.value || !r.err || r.err.message() != first) {
      Finish("round trip: " + (r.err ? r.err.message() : std::string("no error")));
    }
  }
  Finish("");
}

TEST_F(CurlApiTest, AnUnloadableLibraryIsAnErrorValue) {
  FakeLibcurl([](const std::string& path) { std::ofstream(path) << ""; });
  EXPECT_EXIT(ExpectLoadFailure(), ::testing::ExitedWithCode(0), "ok");
}

TEST_F(CurlApiTest, ALibraryWithoutTheFunctionsIsAnErrorValue) {
  // Another real library under libcurl's name: it loads, but curl_global_init is missing.
  void* z = dlopen("libz.so.1", RTLD_NOW);
  ASSERT_NE(z, nullptr);
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(z, RTLD_DI_LINKMAP, &map), 0);
  std::string zlib = map->l_name;
  FakeLibcurl([&](const std::string& path) { fs::create_symlink(zlib, path); });
  EXPECT_EXIT(ExpectLoadFailure(), ::testing::ExitedWithCode(0), "ok");
}

bool MapsLibcurl(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("/libcurl") != std::string::npos) return true;
  }
  return false;
}

// The plugin binary as the host runs it for a schema: libcurl is never mapped.
TEST(CurlApiProcessTest, ThePluginAnswersGetSchemaWithoutLoadingLibcurl) {
  using namespace plugin::testing;
  const char* build = std::getenv("KO_BUILD_DIR");
  std::string binary = std::string(build ? build : ".") + "/terraform-provider-korvaneombrix";
  auto proc = Process::Launch({binary}, {{plugin::kMagicCookieKey, plugin::kMagicCookieValue},
                                         {"PLUGIN_PROTOCOL_VERSIONS", "5"}});
  ASSERT_TRUE(proc);
  auto line = proc->ReadLine(std::chrono::seconds(30));
  ASSERT_TRUE(line);
  std::vector<std::string> fields = HandshakeFields(*line);
  ASSERT_EQ(fields.size(), 6u) << *line;
  auto channel = Connect(fields[3], grpc::InsecureChannelCredentials());
  grpc::ClientContext ctx;
  SetDeadline(ctx);
  tfplugin5::GetProviderSchema::Request req;
  tfplugin5::GetProviderSchema::Response resp;
  ASSERT_TRUE(tfplugin5::Provider::NewStub(channel)->GetSchema(&ctx, req, &resp).ok());
  EXPECT_FALSE(MapsLibcurl(proc->pid()));
}

}  // namespace
}  // namespace http
