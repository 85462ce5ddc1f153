#pragma once
// Test helpers: launch the plugin binary as the host does, read its output,
// and talk to it over gRPC.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/wrappers.pb.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/client_unary_call.h>
#include <grpcpp/impl/codegen/proto_utils.h>

extern char** environ;

namespace plugin::testing {

using Env = std::map<std::string, std::string>;

// The variables a host sets (or may set) are removed from the inherited environment.
inline std::vector<std::string> ChildEnvironment(const Env& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    const std::string key = kv.substr(0, kv.find('='));
    if (key.rfind("PLUGIN_", 0) == 0 || key == "TF_PLUGIN_MAGIC_COOKIE" || key == "TMPDIR" ||
        key == "KO_PLUGIN_DEBUG" || extra.count(key)) {
      continue;
    }
    out.push_back(kv);
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

// A child process with its stdout and stderr on pipes; killed when destroyed.
class Process {
 public:
  // Starts argv[0] with the host-like environment plus `extra`; nullptr on failure.
  static std::unique_ptr<Process> Launch(const std::vector<std::string>& argv, const Env& extra) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return nullptr;
    std::vector<std::string> env = ChildEnvironment(extra);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
      close(out[0]);
      close(err[0]);
      return nullptr;
    }
    return std::unique_ptr<Process>(new Process(pid, out[0], err[0]));
  }

  ~Process() {
    if (!ExitStatus(std::chrono::milliseconds(0))) kill(pid_, SIGKILL);
    reaper_.join();
    collector_.join();
    close(out_fd_);
  }

  pid_t pid() const { return pid_; }

  // The next line on stdout, with its newline; nullopt on EOF or after `limit`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const size_t nl = out_buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = out_buf_.substr(0, nl + 1);
        out_buf_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return std::nullopt;
    }
  }

  // Everything left on stdout until EOF (call after the process has ended).
  std::string RestOfStdout() {
    while (ReadSome(5000)) {
    }
    std::string s = std::move(out_buf_);
    out_buf_.clear();
    return s;
  }

  // The exit status once the process ended within `limit` (-1 when killed by a signal).
  std::optional<int> ExitStatus(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(mu_);
    if (!cv_.wait_for(g, limit, [&] { return exited_; })) return std::nullopt;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // Waits until stderr holds `text` (true) or `limit` passed.
  bool WaitForStderr(const std::string& text, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, limit, [&] { return err_.find(text) != std::string::npos; });
  }

  // Waits until every writer of stderr has closed it (all processes sharing it ended).
  bool WaitForStderrClosed(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, limit, [&] { return err_closed_; });
  }

  std::string Stderr() {
    std::lock_guard<std::mutex> g(mu_);
    return err_;
  }

 private:
  Process(pid_t pid, int out_fd, int err_fd) : pid_(pid), out_fd_(out_fd) {
    reaper_ = std::thread([this] {
      int st = 0;
      waitpid(pid_, &st, 0);
      std::lock_guard<std::mutex> g(mu_);
      status_ = st;
      exited_ = true;
      cv_.notify_all();
    });
    collector_ = std::thread([this, err_fd] {
      char buf[4096];
      ssize_t n;
      while ((n = read(err_fd, buf, sizeof buf)) > 0) {
        std::lock_guard<std::mutex> g(mu_);
        err_.append(buf, static_cast<size_t>(n));
        cv_.notify_all();
      }
      close(err_fd);
      std::lock_guard<std::mutex> g(mu_);
      err_closed_ = true;
      cv_.notify_all();
    });
  }

  bool ReadSome(int timeout_ms) {
    pollfd p{out_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(out_fd_, buf, sizeof buf);
    if (n <= 0) return false;
    out_buf_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_;
  int out_fd_;
  std::string out_buf_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool exited_ = false;
  int status_ = 0;
  bool err_closed_ = false;
  std::string err_;
  std::thread reaper_;
  std::thread collector_;
};

// The fields of a handshake line, split at "|" after trimming the newline.
inline std::vector<std::string> HandshakeFields(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    out.push_back(line.substr(start, bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// A channel to the plugin's socket, checking the server's name as the host does.
inline std::shared_ptr<grpc::Channel> Connect(const std::string& socket_path,
                                              std::shared_ptr<grpc::ChannelCredentials> creds) {
  grpc::ChannelArguments args;
  args.SetSslTargetNameOverride("localhost");
  args.SetMaxReceiveMessageSize(-1);
  return grpc::CreateCustomChannel("unix:" + socket_path, creds, args);
}

// A deadline for test calls, so that a refused connection cannot hang a test.
inline void SetDeadline(grpc::ClientContext& ctx) {
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
}

// grpc.health.v1.Health/Check. The request (field 1: service name) and the
// answer (field 1: status enum) have the wire form of StringValue and Int32Value.
inline grpc::Status HealthCheck(const std::shared_ptr<grpc::Channel>& ch,
                                const std::string& service, int* status) {
  static const grpc::internal::RpcMethod method("/grpc.health.v1.Health/Check",
                                                grpc::internal::RpcMethod::NORMAL_RPC);
  grpc::ClientContext ctx;
  SetDeadline(ctx);
  google::protobuf::StringValue req;
  req.set_value(service);
  google::protobuf::Int32Value resp;
  grpc::Status s = grpc::internal::BlockingUnaryCall(ch.get(), method, &ctx, req, &resp);
  *status = resp.value();
  return s;
}

inline constexpr int kServing = 1;

}  // namespace plugin::testing
