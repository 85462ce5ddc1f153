// The real host attached to a plugin in debug mode (TF_REATTACH_PROVIDERS), as a developer
// runs it: one process serves command after command, and Ctrl-C ends only what runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/plugin/serve/serve_test_process.h"

namespace plugin {
namespace {

using namespace plugin::testing;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The plugin's stderr shows this text once the cluster create is polling, which is the moment the
// test waits for before it sends the signal.
constexpr const char* kWaiting = "Waiting for state to become";
constexpr const char* kInterrupted = "operation interrupted: the host asked the provider to stop";

// The host binary the end-to-end tests use, or "" when there is none.
std::string HostBinary() {
  // KO_E2E_HOST wins over KO_HOST_BIN, and a variable set to an empty value counts as unset. The
  // value is returned without a check that the file exists, so a mistyped path does not lead to a
  // skip.
  for (const char* var : {"KO_E2E_HOST", "KO_HOST_BIN"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string cache = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.cache";
  std::error_code ec;
  // canonical resolves symlinks and reports a path that does not exist through ec, so a missing
  // cached host becomes "" instead of an exception.
  const auto host = std::filesystem::canonical(cache + "/korvaneombrix/host", ec);
  return ec ? "" : host.string();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// The real host attached to one plugin process (TF_REATTACH_PROVIDERS) runs one command after
// another on it: an apply interrupted by Ctrl-C, then an apply that succeeds.
TEST(ServeAttachTest, AHostAttachedToThePluginAppliesAgainAfterCtrlC) {
  const std::string host = HostBinary();
  if (host.empty()) GTEST_SKIP() << "no host binary (KO_E2E_HOST)";
  const char* build = std::getenv("KO_BUILD_DIR");
  const std::string dir = build ? build : ".";
  char tmp_template[] = "/tmp/ko-attach-XXXXXX";
  ASSERT_NE(mkdtemp(tmp_template), nullptr);
  const std::string tmp = tmp_template;
  // Runs on each way out of the test, including the early return of a failed ASSERT. Being
  // declared before the process handles, it is destroyed after them.
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{tmp};

  // A cluster that takes an hour to create cannot finish within the 60 s waits below, so the first
  // apply has to end through the interrupt.
  auto emulator = Process::Launch(
      {dir + "/korvaneombrix-emulator", "--cluster-create-delay", "1h", "--quiet"}, {});
  ASSERT_TRUE(emulator);
  std::optional<std::string> url = emulator->ReadLine(seconds(10));
  ASSERT_TRUE(url) << emulator->Stderr();
  // ReadLine keeps the line's newline, which must not end up in the base URL.
  url->pop_back();
  auto plugin = Process::Launch({dir + "/terraform-provider-korvaneombrix"},
                                {{"KO_PLUGIN_DEBUG", "1"},
                                 {"TMPDIR", tmp},
                                 {"TF_LOG", "TRACE"},
                                 {"KORVANE_OMBRIX_PUBLIC_KEY", "demo-public-key"},
                                 {"KORVANE_OMBRIX_PRIVATE_KEY", "demo-private-key"},
                                 {"KORVANE_OMBRIX_BASE_URL", *url}});
  ASSERT_TRUE(plugin);
  const std::string prefix = "TF_REATTACH_PROVIDERS='";
  // The closing braces, quote and newline are the end of the printed setting, so waiting for them
  // keeps the parse below from seeing half of it.
  ASSERT_TRUE(plugin->WaitForStderr("}}'\n", seconds(10))) << plugin->Stderr();
  const std::string err = plugin->Stderr();
  // From TF_REATTACH_PROVIDERS='{...}' this takes {...}: at is the index just past the opening
  // quote, and the length runs to the quote that stands before a newline.
  const size_t at = err.find(prefix) + prefix.size();
  const std::string reattach = err.substr(at, err.find("'\n", at) - at);

  const std::string head = R"(
terraform {
  required_providers {
    korvaneombrix = { source = "example.com/korvane/korvaneombrix" }
  }
}
provider "korvaneombrix" {}
)";
  const std::string project = R"(
resource "korvaneombrix_project" "p" {
  name   = "NAME"
  org_id = "5f0a0d0e0c0b0a0908070605"
}
)";
  const std::string cluster = R"(
resource "korvaneombrix_cluster" "c" {
  project_id                  = korvaneombrix_project.p.id
  name                        = "slow"
  provider_name               = "AWS"
  provider_instance_size_name = "M10"
}
)";
  auto named = [&](const std::string& name) {
    // The match is case-sensitive, so the lowercase attribute name stays and the placeholder value
    // alone is replaced.
    return std::regex_replace(project, std::regex("NAME"), name);
  };
  // The cluster refers to the project's id, so the project is created first and the apply then
  // hangs on the cluster. The later configuration has no cluster and can finish. Separate
  // directories keep their states apart.
  WriteFile(tmp + "/interrupted/main.tf", head + named("attach-a") + cluster);
  WriteFile(tmp + "/later/main.tf", head + named("attach-b"));
  WriteFile(tmp + "/cli.tfrc", "");
  const Env env{{"TF_REATTACH_PROVIDERS", reattach}, {"TF_CLI_CONFIG_FILE", tmp + "/cli.tfrc"}};
  auto apply = [&](const std::string& work) {
    return Process::Launch(
        {host, "-chdir=" + tmp + "/" + work, "apply", "-auto-approve", "-input=false", "-no-color"},
        env);
  };

  auto interrupted = apply("interrupted");
  ASSERT_TRUE(interrupted);
  ASSERT_TRUE(plugin->WaitForStderr(kWaiting, seconds(60)))
      << interrupted->Stderr() << plugin->Stderr();
  // The signal goes to the host process alone, so the plugin can learn of the stop only through
  // the host.
  kill(interrupted->pid(), SIGINT);
  EXPECT_EQ(interrupted->ExitStatus(seconds(60)), std::optional<int>(1));
  EXPECT_NE(interrupted->Stderr().find(kInterrupted), std::string::npos) << interrupted->Stderr();

  auto later = apply("later");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->ExitStatus(seconds(60)), std::optional<int>(0)) << later->Stderr();
  EXPECT_NE(later->RestOfStdout().find("Apply complete! Resources: 1 added"), std::string::npos);
  // An empty result after a zero wait means the process is still running, which is what an
  // attached plugin must do after both commands.
  EXPECT_FALSE(plugin->ExitStatus(milliseconds(0))) << "the attached plugin ended";
}

}  // namespace
}  // namespace plugin
