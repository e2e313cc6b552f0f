//===- CRConsoleClientBench.cpp - Receive path of the console client ------===//
//
// Runs sendCommand against a console served from this process on loopback
// and measures the receive path as a whole: the deciphering of every block,
// the cutting of the response into records, their parsing, and a
// printResponse that discards. Two responses, each at 16 MiB and 64 MiB, on
// an enciphered and on a clear connection:
//
//   typical  records of five key=value lines of about 30 bytes, separated by
//            "-" lines
//   huge     one single record of the same lines
//
// The server enciphers with OpenSSL's Blowfish (once, before the timing).
// Beside them runs the per-block decipher of our cipher (one call per 8-byte
// block, the transport's pattern). After the runs the program prints every
// receive rate as a share of that decipher rate and the 64 MiB rate as a
// share of the 16 MiB rate (medians, when runs are repeated). On a busy
// machine, repeat and interleave:
//
//   CRConsoleClientBench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
//
//===----------------------------------------------------------------------===//
#include "rconsole_base/CRConsoleClient.h"
#include "security/CBlowfish.h"

#include <benchmark/benchmark.h>

// BF_* is deprecated in OpenSSL 3 but is its one low-level Blowfish.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1u << 20;
const char kPassword[] = "secret";
const char kCommand[] = "bench";

// The response: `size` bytes or a little more, ending with the empty line.
std::string typicalResponse(std::size_t size) {
  std::string text;
  text.reserve(size + 256);
  char record[256];
  for (unsigned long i = 0; text.size() < size; ++i) {
    const int n = std::snprintf(record, sizeof record,
                                "code=ack\n"
                                "message=lease %08lu is active...\n"
                                "client=00:16:3e:%02lx:%02lx:%02lx:00:00\n"
                                "address=10.%03lu.%03lu.%03lu/16....\n"
                                "expires=2030-01-01 00:00:00 UTC.\n"
                                "-\n",
                                i, (i >> 16) & 255, (i >> 8) & 255, i & 255, (i >> 16) & 255,
                                (i >> 8) & 255, i & 255);
    text.append(record, static_cast<std::size_t>(n));
  }
  text += "code=ack\nmessage=end of listing\n\n";
  return text;
}

std::string hugeResponse(std::size_t size) {
  std::string text = "code=ack\nmessage=one single record\n";
  text.reserve(size + 256);
  char line[64];
  for (unsigned long i = 0; text.size() < size; ++i) {
    const int n = std::snprintf(line, sizeof line, "line%010lu=abcdefghijklmnop\n", i);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text + "\n";
}

void sendAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0)
      return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

bool recvAll(int fd, char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::recv(fd, data, length, 0);
    if (n <= 0)
      return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

int boundSocket(int type, uint16_t& port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  port = ntohs(address.sin_port);
  return fd;
}

// A one-connection console on loopback: answers the port query, runs the
// server side of the login (without judging the answer), sends a header and
// answers every command with the same prepared response.
class BenchConsole {
public:
  BenchConsole(const std::string& response, bool enciphered) : enciphered_(enciphered) {
    BF_set_key(&key_, static_cast<int>(std::strlen(kPassword)),
               reinterpret_cast<const unsigned char*>(kPassword));
    response_ = frame(response);
    udp_ = boundSocket(SOCK_DGRAM, udpPort_);
    tcp_ = boundSocket(SOCK_STREAM, tcpPort_);
    ::listen(tcp_, 1);
    queries_ = std::thread([this] { answerQuery(); });
    console_ = std::thread([this] { serve(); });
  }
  ~BenchConsole() {
    ::shutdown(tcp_, SHUT_RDWR);
    ::close(tcp_);
    queries_.join();
    console_.join();
    ::close(udp_);
  }
  BenchConsole(const BenchConsole&) = delete;
  BenchConsole& operator=(const BenchConsole&) = delete;

  std::string server() const { return "127.0.0.1:" + std::to_string(udpPort_); }

private:
  // One message on the wire: zero-padded to whole blocks and enciphered
  // block by block on an enciphered console.
  std::string frame(std::string text) const {
    if (!enciphered_)
      return text;
    text.resize(text.empty() ? 8 : (text.size() + 7) / 8 * 8, '\0');
    for (std::size_t i = 0; i < text.size(); i += 8) {
      unsigned char* block = reinterpret_cast<unsigned char*>(&text[i]);
      BF_ecb_encrypt(block, block, &key_, BF_ENCRYPT);
    }
    return text;
  }

  void answerQuery() {
    char buffer[64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    pollfd wait{udp_, POLLIN, 0};
    if (::poll(&wait, 1, 10000) <= 0)
      return;
    if (::recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0)
      return;
    const std::string reply = std::to_string(tcpPort_) + (enciphered_ ? "" : ",clear");
    ::sendto(udp_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
  }

  void serve() {
    pthread_setname_np(pthread_self(), "bench-console");
    const int fd = ::accept4(tcp_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      return;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (enciphered_) {
      char block[1024];
      for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<char>(i * 13 + 1);
      block[255] = 0;
      sendAll(fd, block, sizeof block);
      if (!recvAll(fd, block, sizeof block)) {
        ::close(fd);
        return;
      }
    }
    const std::string header = frame("bench console\n\n");
    sendAll(fd, header.data(), header.size());
    // "bench\n\n" on the wire: 7 bytes clear, one block enciphered.
    const std::size_t commandLength = enciphered_ ? 8 : sizeof kCommand - 1 + 2;
    std::vector<char> command(commandLength);
    while (recvAll(fd, command.data(), command.size()))
      sendAll(fd, response_.data(), response_.size());
    ::close(fd);
  }

  bool enciphered_;
  BF_KEY key_{};
  std::string response_;
  int udp_ = -1;
  int tcp_ = -1;
  uint16_t udpPort_ = 0;
  uint16_t tcpPort_ = 0;
  std::thread queries_;
  std::thread console_;
};

class DiscardingClient : public CRConsoleClient {
public:
  // No read limit, as the console tool builds its client.
  DiscardingClient() : CRConsoleClient("Bench Console", 0, 0, 10, 0) {}
  bool getPassword(std::string& password) override {
    password = kPassword;
    return true;
  }
  void printHeader(std::string) override {}
  void printResponse(const char* data, int32_t length) override {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(length);
  }
};

void receive(benchmark::State& state, bool huge, bool enciphered) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string response = huge ? hugeResponse(size) : typicalResponse(size);
  BenchConsole console(response, enciphered);
  DiscardingClient client;
  if (!client.connect(console.server())) {
    state.SkipWithError("login abandoned");
    return;
  }
  // One untimed response first: the record buffer grows to the largest
  // record once per session, and the timing is of the steady state.
  if (client.sendCommand(kCommand) != CRConsoleClient::RESULT_ACK) {
    state.SkipWithError("unexpected result");
    return;
  }
  for (auto _ : state) {
    if (client.sendCommand(kCommand) != CRConsoleClient::RESULT_ACK) {
      state.SkipWithError("unexpected result");
      break;
    }
  }
  state.counters["records"] = static_cast<double>(client.getRecordCount());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(response.size()));
  client.disconnect();
}

// Our cipher, one call per 8-byte block: the transport's pattern.
void decipherPerBlock(benchmark::State& state) {
  const std::size_t size = 16 * kMiB;
  std::vector<unsigned char> data(size);
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<unsigned char>(i * 31 + 7);
  tern::CBlowfish cipher;
  cipher.init(reinterpret_cast<const unsigned char*>(kPassword), std::strlen(kPassword));
  for (auto _ : state) {
    for (std::size_t at = 0; at < size; at += 8)
      cipher.decrypt(data.data() + at, 8, tern::CBlowfish::MODE_CBC);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// Keeps every run's byte rate for the summary.
class RateReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration)
        continue;
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end())
        rates[run.benchmark_name()].push_back(rate->second.value / 1e6);
    }
  }
  std::map<std::string, std::vector<double>> rates; // MB/s by benchmark name
};

// The median rate of the runs whose name begins with `name` (several with
// --benchmark_repetitions), or 0 when none ran.
void printSummary(const std::map<std::string, std::vector<double>>& rates) {
  const auto find = [&](const std::string& name) {
    std::vector<double> values;
    for (const auto& [key, runs] : rates)
      if (key.rfind(name, 0) == 0)
        values.insert(values.end(), runs.begin(), runs.end());
    if (values.empty())
      return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  };
  const double decipher = find("DecipherPerBlock");
  std::printf("\nper-block decipher rate: %.1f MB/s\n", decipher);
  for (const char* kind : {"typical", "huge"}) {
    for (const char* mode : {"enciphered", "clear"}) {
      const std::string base = std::string("Receive/") + kind + "/" + mode + "/";
      const double small = find(base + "16");
      const double large = find(base + "64");
      std::printf("%-8s %-10s 16 MiB %8.1f MB/s   64 MiB %8.1f MB/s   64/16 %.2f", kind, mode,
                  small, large, small > 0 ? large / small : 0.0);
      if (std::string(mode) == "enciphered" && decipher > 0)
        std::printf("   64 MiB / decipher %.2f", large / decipher);
      std::printf("\n");
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("DecipherPerBlock", decipherPerBlock)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  for (const bool huge : {false, true})
    for (const bool enciphered : {true, false}) {
      const std::string name = std::string("Receive/") + (huge ? "huge" : "typical") + "/" +
                               (enciphered ? "enciphered" : "clear");
      benchmark::RegisterBenchmark(
          name.c_str(),
          [huge, enciphered](benchmark::State& state) { receive(state, huge, enciphered); })
          ->Arg(16)
          ->Arg(64)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter.rates);
  benchmark::Shutdown();
  return 0;
}
