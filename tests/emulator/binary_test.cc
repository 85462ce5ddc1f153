// The standalone binary: base URL on the first line, HTTPS with its own certificate, clean stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/emulator/curl_client.h"

extern char** environ;

namespace ko::emulator::testing {
namespace {

TEST(BinaryTest, ServesTlsWithWrittenCertificateAndStopsOnSigterm) {
  // The environment has to name the build directory; without it the test fails here and does not
  // skip.
  const char* build = std::getenv("KO_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  std::string exe = std::string(build) + "/korvaneombrix-emulator";
  // The process ID in the name keeps test processes running at the same time from sharing a
  // certificate file.
  std::string cert = (std::filesystem::temp_directory_path() /
                      ("ko-emu-cert-" + std::to_string(getpid()) + ".pem"))
                         .string();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, and the child drops the read
  // end, which it has no use for.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {
      exe, "--tls", "--tls-cert-out", cert, "--quiet", "--cluster-create-delay", "150ms"};
  // These pointers refer to the strings inside `args`, so `args` must not change or go away before
  // the spawn. The array has to end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end still open, fgets would wait forever if the child died
  // without printing.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[512] = {0};
  // Blocks until the child prints its first line, so no sleep is needed before the requests.
  ASSERT_NE(fgets(line, sizeof(line), f), nullptr);
  std::string url(line);
  while (!url.empty() && url.back() == '\n') url.pop_back();
  EXPECT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;
  // The expected suffix is 17 characters long; a shorter URL would make the subtraction below wrap
  // around.
  ASSERT_GE(url.size(), 17u);
  EXPECT_EQ(url.substr(url.size() - 17), "/api/ombrix/v1.0/");

  HttpCall call;
  call.url = url + "groups";
  call.user = "demo-public-key";
  call.password = "demo-private-key";
  call.ca_file = cert;
  HttpAnswer a = Send(call);
  EXPECT_EQ(a.code, CURLE_OK) << a.error;
  EXPECT_EQ(a.status, 200);
  HttpCall untrusted = call;
  // The same request without a usable CA must fail, which shows that the first one succeeded
  // because of the written certificate.
  untrusted.ca_file = "/dev/null";
  EXPECT_NE(Send(untrusted).code, CURLE_OK);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A process killed by the default action of SIGTERM would not count as exited, so the binary has
  // to handle the signal and return 0.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Also closes the pipe's read end, which `f` has owned since fdopen. Doing this after the exit
  // lets the child write until its end without a broken pipe.
  fclose(f);
  std::filesystem::remove(cert);
}

}  // namespace
}  // namespace ko::emulator::testing
