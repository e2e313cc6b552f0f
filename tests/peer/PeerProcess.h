//===- PeerProcess.h - Runs the test console peer from a test ---*- C++ -*-===//
//
// Starts tests/peer/rconsole_peer as a child process on free loopback ports,
// waits until it listens, and stops it when the object dies. A test target
// gets it with `tern_use_peer(<target>)` in CMake, which also makes the peer
// build first; then:
//
//   tern_test::PeerProcess peer({"--clear"});
//   client.connect("127.0.0.1:" + std::to_string(peer.udpPort()));
//   EXPECT_THAT(peer.log(), HasSubstr("login accepted"));
//
// The peer's options are listed at the top of rconsole_peer.cpp and by --help.
// Every peer gets a hard time limit (30 s unless the arguments give one), so a
// test that hangs cannot leave it behind.
//
//===----------------------------------------------------------------------===//

#ifndef TESTS_PEER_PEERPROCESS_H
#define TESTS_PEER_PEERPROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef TERN_PEER_EXE
#error "TERN_PEER_EXE is not defined: call tern_use_peer() for this test target"
#endif

namespace tern_test {

class PeerProcess {
public:
  /// Starts the peer with `args` (its own options, e.g. {"--clear",
  /// "--bind", "::1"}); throws std::runtime_error when it does not report its
  /// ports within 10 seconds.
  explicit PeerProcess(std::vector<std::string> args) {
    char logName[] = "/tmp/rconsole_peer_log_XXXXXX";
    int logFd = mkstemp(logName);
    if (logFd < 0)
      throw std::runtime_error("PeerProcess: cannot create a log file");
    close(logFd);
    logPath_ = logName;

    bool hasLimit = false;
    for (const std::string& a : args)
      hasLimit = hasLimit || a.rfind("--time-limit", 0) == 0;
    std::vector<std::string> all{TERN_PEER_EXE, "--log", logPath_};
    if (!hasLimit) {
      all.push_back("--time-limit");
      all.push_back("30");
    }
    all.insert(all.end(), args.begin(), args.end());

    // Built before the fork: the child of a threaded process may not allocate.
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all)
      argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("PeerProcess: pipe failed");
    pid_ = fork();
    if (pid_ < 0)
      throw std::runtime_error("PeerProcess: fork failed");
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line = readLine(out[0], 10000);
    close(out[0]);
    // The one C++ reader of the peer's "udp_port=N tcp_port=N pid=N" line (peer.py
    // and scripts/lib/peer.sh are the Python and shell ones).
    unsigned udp = 0, tcp = 0;
    if (std::sscanf(line.c_str(), "udp_port=%u tcp_port=%u", &udp, &tcp) != 2) {
      stop();
      throw std::runtime_error("PeerProcess: the peer did not start: '" + line + "'\n" + log());
    }
    udpPort_ = static_cast<uint16_t>(udp);
    tcpPort_ = static_cast<uint16_t>(tcp);
  }

  ~PeerProcess() {
    stop();
    std::remove(logPath_.c_str());
  }

  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  uint16_t udpPort() const { return udpPort_; }
  uint16_t tcpPort() const { return tcpPort_; }

  /// Everything the peer logged so far (one line per event: queries answered,
  /// "login accepted: ...", "login refused: ...", connections).
  std::string log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  /// Waits up to `timeoutMs` for the peer to end by itself (for example after
  /// --sessions); gives its exit status, or -1 when it is still running.
  int waitExit(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid_ > 0) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline)
        return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

private:
  static std::string readLine(int fd, int timeoutMs) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.empty() || line.back() != '\n') {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      pollfd p{fd, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
        break;
      char c;
      if (read(fd, &c, 1) != 1)
        break;
      line += c;
    }
    return line;
  }

  void stop() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    if (waitExit(5000) == -1 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string logPath_;
  uint16_t udpPort_ = 0;
  uint16_t tcpPort_ = 0;
};

} // namespace tern_test

#endif // TESTS_PEER_PEERPROCESS_H
