// The binary's digest and latency flags: what they set, as the control API reports it, and
// the values they refuse.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/emulator/curl_client.h"

// Each run starts the emulator as a child process whose standard output is a pipe, and the first
// line on that pipe decides the outcome: a line means it is serving, end of file means it gave up.
// The test drives both paths, querying the control endpoints from the callback while the child is
// alive and comparing exit statuses for rejected flags.
extern char** environ;

namespace ko::emulator::testing {
namespace {

std::string Exe() {
  const char* build = std::getenv("KO_BUILD_DIR");
  return build == nullptr ? "" : std::string(build) + "/korvaneombrix-emulator";
}

// Runs the emulator with `flags`; its exit status, or -1 when it served (then it is stopped
// after `serving` has seen its base URL).
int RunEmulator(std::vector<std::string> flags,
                const std::function<void(const std::string&)>& serving) {
  std::string exe = Exe();
  int out[2];
  if (pipe(out) != 0) return -2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Insert before taking pointers: argv borrows each string's buffer, so a later change to flags
  // could leave it dangling.
  flags.insert(flags.begin(), {exe, "--quiet"});
  std::vector<char*> argv;
  for (auto& a : flags) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or fgets would never see end of file when the child exits
  // without printing.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return -2;
  }
  FILE* f = fdopen(out[0], "r");
  char line[512] = {0};
  bool served = fgets(line, sizeof(line), f) != nullptr;
  if (served) {
    std::string url(line);
    while (!url.empty() && url.back() == '\n') url.pop_back();
    serving(url);
    kill(pid, SIGTERM);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(f);
  // Negative results can't collide with an exit status: -1 served, -2 pipe or spawn failed, -3
  // ended by a signal before printing.
  return served ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : -3);
}

TEST(SessionFlagsTest, FlagsSetTheNoncePolicyAndTheLatency) {
  ASSERT_FALSE(Exe().empty()) << "KO_BUILD_DIR is not set";
  nlohmann::json digest, latency;
  int rc = RunEmulator(
      {"--nonce-uses", "7", "--nonce-lifetime", "90s", "--no-nonce-reuse", "--latency-ms=3"},
      [&](const std::string& url) {
        std::string control = url.substr(0, url.find("/api/")) + "/__control/";
        HttpCall call;
        call.url = control + "digest";
        digest = Send(call).Json();
        call.url = control + "latency";
        latency = Send(call).Json();
      });
  EXPECT_EQ(rc, -1);
  // The lifetime is reported in milliseconds, so 90s reads back as 90000.
  EXPECT_EQ(digest, nlohmann::json({{"maxUses", 7}, {"lifetimeMs", 90000}, {"reuse", false}}));
  EXPECT_EQ(latency, nlohmann::json({{"ms", 3}}));

  for (const auto& bad : std::vector<std::vector<std::string>>{{"--latency-ms", "-1"},
                                                               {"--latency-ms", "5ms"},
                                                               {"--latency-ms"},
                                                               {"--nonce-uses", "0"},
                                                               {"--nonce-lifetime", "soon"}}) {
    // Expecting 2 also shows that nothing reached standard output, since a line there would give
    // -1.
    EXPECT_EQ(RunEmulator(bad, [](const std::string&) {}), 2) << bad[0];
  }
}

}  // namespace
}  // namespace ko::emulator::testing
