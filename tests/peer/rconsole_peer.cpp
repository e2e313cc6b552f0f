//===- rconsole_peer.cpp - Test console peer: the server side of the console ---===//
//
// A small stand-in for a server's remote console, for tests, benchmarks and the
// quick start. It listens on loopback and speaks the server side of the console
// protocol:
//
//   UDP  "config_port" (exactly these 11 bytes) is answered with the console's
//        TCP port in decimal, followed by ",clear" on a clear console, or with
//        the --reply text. Any other datagram is logged and not answered.
//   TCP  Enciphered console: the 1024-byte login block goes out, and the block
//        that comes back must be exactly the one a correct client builds:
//          - bytes 0..249: the user name (at most 250 bytes, no terminator),
//            the bytes after it as sent;
//          - bytes 250..253 and 255 as sent; byte 254 becomes 1 when byte 255
//            (the long-key flag) is not zero, else as sent;
//          - bytes 256..1023 enciphered in ONE chained CBC pass from a zero
//            IV, keyed with the password (an empty one keyed as one blank),
//            cut to 7 bytes, or to 75 when the flag is set; the key schedule
//            itself uses at most 56 of them.
//        Any other block is refused by closing the connection, as a real server
//        does. Then (and at once on a clear console) the login header, ending
//        with an empty line, and for every command sequence (text ending with
//        "\n\n") a response: records of key=value lines separated by lines
//        beginning with "-", ending with an empty line. On an enciphered console
//        every message is zero-padded to whole 8-byte blocks (at least one) and
//        each block is enciphered on its own.
//
// Responses, first match wins (the command is compared without its "\n\n"):
//   1. an entry of the --script file;
//   2. a command named by --nak: "code=nak", "message=Command refused.";
//   3. "nak" or "nak TEXT": "code=nak", "message=TEXT" ("Command failed." when
//      TEXT is absent);
//   4. "bulk N": typical records (five key=value lines of about 30 bytes each,
//      separated by "-" lines), at least N bytes in all;
//   5. "huge N": one single record of at least N bytes;
//   6. anything else is echoed: "code=ack", "message=" + the command with its
//      control characters and backslashes written as escapes (\n, \r, \t, \\,
//      \xHH).
//
// Script file: entries of the form
//     > COMMAND
//     response line
//     ...
//     (an empty line ends the entry; the response is its lines, each followed
//      by a line feed, then the empty line)
// Lines starting with '#' between entries are comments. Text options and script
// lines take the backslash escapes \n \r \t \\ \0 \xHH.
//
// Options (all optional; a value can follow as the next argument or after '='):
//   --bind ADDR            loopback address to serve on: 127.0.0.1 (default) or ::1
//   --udp-port N           UDP port of the port query (default 0: any free port)
//   --tcp-port N           TCP port of the console (default 0: any free port)
//   --port-file FILE       also write the ports line to FILE (written whole)
//   --background           detach once listening; the parent prints the ports line
//                          and exits; the log goes to --log only
//   --log FILE             append the log lines to FILE instead of standard error
//   --clear                clear console: no login block, no cipher
//   --reply TEXT           UDP reply text; "{tcp}" stands for the TCP port
//                          (default "{tcp}", or "{tcp},clear" with --clear)
//   --silent               never answer the port query
//   --reply-delay MS       pause this long before answering each port query (default 0)
//   --spoof                before each answer, send --spoof-reply from 127.0.0.2
//                          (same UDP port) to the querying client; IPv4 only
//   --spoof-reply TEXT     text of the spoofed reply (default "0")
//   --refuse               reserve the TCP port but do not listen: connects are refused
//   --user TEXT            expected user name (default "admin")
//   --password TEXT        expected password (default "secret")
//   --long-key             set the long-key flag (byte 255) in the login block
//   --login-pause MS       send the login block in two halves with this pause between
//                          them (default 0: in one piece)
//   --header TEXT          login header (default "Welcome to the test console peer.\n\n")
//   --header-message TEXT  one message of the login header (repeatable; replaces
//                          --header): the messages, each padded on its own on an
//                          enciphered console, leave in one write, so that a client
//                          reads them together
//   --endless-header       a login header that never ends: text lines without an
//                          empty line, until the client goes or the time limit
//   --split-records        send each record of a response as its own message (the
//                          marker line that ends it begins the next one, the final
//                          empty line is a message of its own), all in one write;
//                          for scripted, nak and echo responses
//   --chunk N              send everything on TCP in pieces of N bytes (1 = byte by byte)
//   --chunk-delay MS       pause before each piece (default 1)
//   --close-login-after N  close after N bytes of the login block
//   --close-after N        close after N bytes (on the wire) sent after the header
//   --reset-after N        the same, but reset the connection (SO_LINGER 0, then
//                          close) instead of closing it in order
//   --stall-after N        like --close-after, but neither close nor reset: send
//                          nothing more and keep the connection open until the
//                          client closes it (its read wait limit expires meanwhile)
//   --reset-delay MS       with --reset-after: pause this long between the last
//                          byte and the reset (default 0), so that the client has
//                          read what came before the reset arrives
//   --script FILE          scripted responses (see above)
//   --nak COMMAND          answer COMMAND with a "nak" record (repeatable)
//   --sessions N           exit after N TCP connections have ended (default 0: no limit)
//   --time-limit S         hard limit: the process ends after S seconds (default 60)
//   --help                 this text
//
// Standard output gets one line once the sockets are ready:
//     udp_port=N tcp_port=N pid=N
// Exit codes: 0 done, 1 cannot set up the sockets, 2 bad command line.
//
//===----------------------------------------------------------------------===//

#include <openssl/blowfish.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: rconsole_peer [options]\n"
    "A test console peer: answers the console port query and serves the console\n"
    "(login block, login header, scripted responses) on loopback.\n"
    "\n"
    "  --bind ADDR            127.0.0.1 (default) or ::1\n"
    "  --udp-port N           UDP port of the port query (default 0: any free port)\n"
    "  --tcp-port N           TCP port of the console (default 0: any free port)\n"
    "  --port-file FILE       also write the ports line to FILE\n"
    "  --background           detach once listening; the parent prints the ports line\n"
    "                         and exits; the log goes to --log only\n"
    "  --log FILE             append log lines to FILE instead of standard error\n"
    "  --clear                clear console: no login block, no cipher\n"
    "  --reply TEXT           UDP reply; {tcp} = the TCP port (default {tcp}[,clear])\n"
    "  --silent               never answer the port query\n"
    "  --reply-delay MS       pause before answering each port query (default 0)\n"
    "  --spoof                send --spoof-reply from 127.0.0.2 before each answer\n"
    "  --spoof-reply TEXT     text of the spoofed reply (default 0)\n"
    "  --refuse               do not listen on the TCP port: connects are refused\n"
    "  --user TEXT            expected user name (default admin)\n"
    "  --password TEXT        expected password (default secret)\n"
    "  --long-key             set the long-key flag (byte 255) of the login block\n"
    "  --login-pause MS       pause this long between the login block's two halves\n"
    "  --header TEXT          login header (default \"Welcome to the test console peer.\\n\\n\")\n"
    "  --header-message TEXT  one message of the login header (repeatable, replaces\n"
    "                         --header); all of them leave in one write\n"
    "  --endless-header       a login header that never ends (no empty line)\n"
    "  --split-records        each record of a response as its own message, the\n"
    "                         marker that ends it beginning the next; one write\n"
    "  --chunk N              send TCP data in pieces of N bytes (1 = byte by byte)\n"
    "  --chunk-delay MS       pause before each piece (default 1)\n"
    "  --close-login-after N  close after N bytes of the login block\n"
    "  --close-after N        close after N bytes sent after the login header\n"
    "  --reset-after N        reset (SO_LINGER 0, close) after N bytes sent after the header\n"
    "  --stall-after N        send nothing after N bytes sent after the header; keep the\n"
    "                         connection open until the client closes it\n"
    "  --reset-delay MS       pause between the last byte and the reset (default 0)\n"
    "  --script FILE          scripted responses: '> COMMAND', response lines, empty line\n"
    "  --nak COMMAND          answer COMMAND with a nak record (repeatable)\n"
    "  --sessions N           exit after N connections have ended (default 0: no limit)\n"
    "  --time-limit S         end the process after S seconds (default 60)\n"
    "  --help                 show this text\n"
    "\n"
    "Built-in commands: 'nak [TEXT]', 'bulk N' (typical records, N bytes),\n"
    "'huge N' (one record of N bytes); any other command is echoed in an ack record.\n"
    "Text options and script lines take the escapes \\n \\r \\t \\\\ \\0 \\xHH.\n"
    "Standard output: 'udp_port=N tcp_port=N pid=N' once ready.\n";

const size_t kLoginBlockSize = 1024;
const size_t kChallengeOffset = 256;
const size_t kMaxUserBytes = 250;
const size_t kShortKey = 7;
const size_t kLongKey = 75;
const size_t kMaxKeySchedule = 56;
const size_t kFlushSize = size_t{64} * 1024;

struct Options {
  std::string bind = "127.0.0.1";
  uint16_t udpPort = 0;
  uint16_t tcpPort = 0;
  std::string portFile;
  bool background = false;
  std::string logFile;
  bool clear = false;
  bool replySet = false;
  std::string reply;
  bool silent = false;
  unsigned replyDelayMs = 0;
  bool spoof = false;
  std::string spoofReply = "0";
  bool refuse = false;
  std::string user = "admin";
  std::string password = "secret";
  bool longKey = false;
  unsigned loginPauseMs = 0;
  std::string header = "Welcome to the test console peer.\n\n";
  std::vector<std::string> headerMessages;
  bool endlessHeader = false;
  bool splitRecords = false;
  size_t chunk = 0;
  unsigned chunkDelayMs = 1;
  long long closeLoginAfter = -1;
  long long closeAfter = -1;
  // What happens at the cut after `closeAfter` response bytes.
  enum class Cut { Close, Reset, Stall } cut = Cut::Close;
  unsigned resetDelayMs = 0;
  std::string scriptFile;
  std::vector<std::string> naks;
  unsigned sessions = 0;
  unsigned timeLimit = 60;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- log ----------------------------------------------------------------------

std::mutex g_logMutex;
FILE* g_log = stderr;

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  std::fputs("rconsole_peer: ", g_log);
  va_list args;
  va_start(args, format);
  std::vfprintf(g_log, format, args);
  va_end(args);
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

// ---- text ---------------------------------------------------------------------

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    switch (c) {
    // clang-format off
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case '0': out += '\0'; break;
    case '\\': out += '\\'; break;
    // clang-format on
    case 'x':
      if (i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
        out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
        break;
      }
      throw UsageError("bad \\x escape in '" + text + "'");
    default:
      throw UsageError(std::string("unknown escape \\") + c + " in '" + text + "'");
    }
  }
  return out;
}

// The echo must show exactly which bytes arrived, on one line.
std::string escapeText(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
    // clang-format off
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\\': out += "\\\\"; break;
    // clang-format on
    default:
      if (c < 0x20 || c >= 0x7F) {
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out;
}

unsigned long long parseNumber(const std::string& option, const std::string& value,
                               unsigned long long max) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError(option + " needs a decimal number, not '" + value + "'");
  errno = 0;
  unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
  if (errno == ERANGE || n > max)
    throw UsageError(option + " value " + value + " is too large");
  return n;
}

// ---- script -------------------------------------------------------------------

struct ScriptEntry {
  std::string command;
  std::string response;
};

std::vector<ScriptEntry> loadScript(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    throw UsageError("cannot open script file '" + path + "'");
  std::vector<ScriptEntry> entries;
  std::string line;
  bool inEntry = false;
  size_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!inEntry) {
      if (line.empty() || line[0] == '#')
        continue;
      if (line.compare(0, 2, "> ") != 0)
        throw UsageError(path + ":" + std::to_string(lineNo) + ": expected '> COMMAND'");
      entries.push_back({unescape(line.substr(2)), std::string()});
      inEntry = true;
      continue;
    }
    if (line.empty()) {
      entries.back().response += '\n';
      inEntry = false;
      continue;
    }
    entries.back().response += unescape(line);
    entries.back().response += '\n';
  }
  if (inEntry)
    entries.back().response += '\n';
  return entries;
}

// ---- sockets ------------------------------------------------------------------

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;

  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }
  int family() const { return storage.ss_family; }

  uint16_t port() const {
    if (family() == AF_INET6)
      return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
  }

  std::string text() const {
    char host[INET6_ADDRSTRLEN] = "?";
    if (family() == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, host,
                sizeof host);
    else
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, host,
                sizeof host);
    return (family() == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" +
           std::to_string(port());
  }
};

Address makeAddress(const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_UNSPEC;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    throw UsageError("--bind needs a numeric address, not '" + host + "'");
  Address a;
  std::memcpy(&a.storage, found->ai_addr, found->ai_addrlen);
  a.length = found->ai_addrlen;
  freeaddrinfo(found);
  if (a.family() == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&a.storage)->sin6_port = htons(port);
  else
    reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port = htons(port);
  return a;
}

[[noreturn]] void fail(const std::string& what) {
  int error = errno;
  logLine("%s: %s", what.c_str(), std::strerror(error));
  if (g_log != stderr)
    std::fprintf(stderr, "rconsole_peer: %s: %s\n", what.c_str(), std::strerror(error));
  _exit(1);
}

int openBound(const Address& address, int type) {
  int fd = socket(address.family(), type | SOCK_CLOEXEC, 0);
  if (fd < 0)
    fail("socket");
  int on = 1;
  if (address.family() == AF_INET6)
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  if (type == SOCK_STREAM)
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, address.get(), address.length) != 0)
    fail("bind " + address.text());
  return fd;
}

uint16_t localPort(int fd) {
  Address a;
  a.length = sizeof a.storage;
  getsockname(fd, a.get(), &a.length);
  return a.port();
}

bool sendAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// A peer that simply closed while the client still had data in flight would
// reset the connection; half-closing and draining lets the client see an
// orderly end of stream, as it would from a real server.
void closeGracefully(int fd) {
  shutdown(fd, SHUT_WR);
  uint8_t sink[4096];
  for (int rounds = 0; rounds < 200; ++rounds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0)
      continue;
    ssize_t n = recv(fd, sink, sizeof sink, 0);
    if (n <= 0)
      break;
  }
  close(fd);
}

// ---- the cipher (OpenSSL's, independent of the product's own) -----------------

std::string passwordKey(const std::string& password, bool longKey) {
  std::string key = password.empty() ? std::string(" ") : password;
  key.resize(std::min(key.size(), longKey ? kLongKey : kShortKey));
  return key;
}

void setKey(BF_KEY& schedule, const std::string& key) {
  // OpenSSL would take up to 72 key bytes; the console's cipher takes 56.
  BF_set_key(&schedule, static_cast<int>(std::min(key.size(), kMaxKeySchedule)),
             reinterpret_cast<const unsigned char*>(key.data()));
}

// ---- one console connection ---------------------------------------------------

class Connection {
public:
  Connection(int fd, const Options& options, const std::vector<ScriptEntry>& script)
      : fd_(fd), opt_(options), script_(script), encrypted_(!options.clear) {}

  void run() {
    if (encrypted_ && !login()) {
      closeGracefully(fd_);
      return;
    }
    responsePhase_ = false;
    sendHeader();
    responsePhase_ = true;
    if (!dead_)
      serveCommands();
    if (closing_ && opt_.cut == Options::Cut::Reset) {
      if (opt_.resetDelayMs > 0)
        usleep(opt_.resetDelayMs * 1000);
      logLine("resetting the connection after %llu response bytes as asked",
              static_cast<unsigned long long>(responseBytes_));
      linger abort{1, 0};
      setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      close(fd_);
      return;
    }
    if (closing_ && opt_.cut == Options::Cut::Stall) {
      logLine("stalling after %llu response bytes as asked",
              static_cast<unsigned long long>(responseBytes_));
      uint8_t sink[4096];
      while (recv(fd_, sink, sizeof sink, 0) > 0) {
      }
      close(fd_);
      return;
    }
    if (closing_)
      logLine("closing the connection after %llu response bytes as asked",
              static_cast<unsigned long long>(responseBytes_));
    closeGracefully(fd_);
  }

private:
  bool login() {
    uint8_t block[kLoginBlockSize];
    if (getrandom(block, sizeof block, 0) != static_cast<ssize_t>(sizeof block))
      fail("getrandom");
    // Non-zero server bytes in front, so a terminator written after the user
    // name shows; byte 254 is never 1, so the flag rule shows.
    for (size_t i = 0; i < 254; ++i)
      if (block[i] == 0)
        block[i] = 0xA5;
    if (block[254] == 1 || block[254] == 0)
      block[254] = 0x5A;
    block[255] = opt_.longKey ? static_cast<uint8_t>(block[255] | 0x80) : 0;

    size_t toSend = kLoginBlockSize;
    if (opt_.closeLoginAfter >= 0)
      toSend = std::min(toSend, static_cast<size_t>(opt_.closeLoginAfter));
    // With --login-pause the client must wait inside the block, not before it.
    const size_t firstPart = opt_.loginPauseMs > 0 ? std::min(toSend, kLoginBlockSize / 2) : toSend;
    bool sent = sendWire(block, firstPart);
    if (sent && firstPart < toSend) {
      logLine("pausing %u ms inside the login block as asked", opt_.loginPauseMs);
      usleep(opt_.loginPauseMs * 1000);
      sent = sendWire(block + firstPart, toSend - firstPart);
    }
    if (!sent) {
      logLine("login block send failed: %s", std::strerror(errno));
      return false;
    }
    if (toSend < kLoginBlockSize) {
      logLine("login block cut after %zu bytes as asked", toSend);
      return false;
    }

    uint8_t answer[kLoginBlockSize];
    size_t got = 0;
    while (got < kLoginBlockSize) {
      ssize_t n = recv(fd_, answer + got, kLoginBlockSize - got, 0);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        logLine("login refused: the client sent %zu of 1024 bytes, then %s", got,
                n == 0 ? "closed" : std::strerror(errno));
        return false;
      }
      got += static_cast<size_t>(n);
    }

    uint8_t expected[kLoginBlockSize];
    std::memcpy(expected, block, sizeof block);
    std::memcpy(expected, opt_.user.data(), std::min(opt_.user.size(), kMaxUserBytes));
    if (block[255] != 0)
      expected[254] = 1;
    std::string key = passwordKey(opt_.password, block[255] != 0);
    setKey(schedule_, key);
    unsigned char iv[8] = {0};
    BF_cbc_encrypt(block + kChallengeOffset, expected + kChallengeOffset,
                   kLoginBlockSize - kChallengeOffset, &schedule_, iv, BF_ENCRYPT);

    for (size_t i = 0; i < kLoginBlockSize; ++i) {
      if (answer[i] == expected[i])
        continue;
      const char* where = i < kMaxUserBytes ? "user name area"
                          : i < 254         ? "server bytes 250..253"
                          : i == 254        ? "byte 254 (long-key answer)"
                          : i == 255        ? "byte 255 (long-key flag)"
                                            : "challenge";
      logLine("login refused: byte %zu (%s) is 0x%02X, expected 0x%02X", i, where, answer[i],
              expected[i]);
      return false;
    }
    logLine("login accepted: user '%s', %s key of %zu bytes", escapeText(opt_.user).c_str(),
            block[255] ? "long" : "short", key.size());
    return true;
  }

  void sendHeader() {
    if (opt_.endlessHeader) {
      static const std::string line = "This login header goes on and on and never ends.\n";
      logLine("sending a login header without end");
      while (!dead_)
        write(line); // leaves in whole blocks as the buffer fills
      return;
    }
    if (opt_.headerMessages.empty()) {
      write(opt_.header);
      endMessage();
      return;
    }
    for (const std::string& message : opt_.headerMessages) {
      write(message);
      endMessage(false);
    }
    flush(true);
  }

  // A response as one message, or with --split-records one message per
  // record: a message ends before each record marker ('-' or the final
  // empty line), and all of them leave together.
  void sendResponse(const std::string& text) {
    if (!opt_.splitRecords) {
      write(text);
      endMessage();
      return;
    }
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos && lf + 1 < text.size();
         lf = text.find('\n', lf + 1)) {
      if (text[lf + 1] != '-' && text[lf + 1] != '\n')
        continue;
      write(text.data() + start, lf + 1 - start);
      endMessage(false);
      start = lf + 1;
    }
    write(text.data() + start, text.size() - start);
    endMessage(false);
    flush(true);
  }

  void serveCommands() {
    std::vector<uint8_t> raw; // enciphered bytes short of a whole block
    std::string text;         // deciphered text not yet consumed
    size_t start = 0;         // first byte of the current command in `text`
    size_t scanned = 0;       // bytes of `text` already searched for "\n\n"
    uint64_t textOffset = 0;  // stream offset of text[0]
    uint64_t paddingEnd = 0;  // zero bytes before this stream offset are padding
    uint8_t buffer[16384];

    for (;;) {
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        if (n < 0)
          logLine("receive failed: %s", std::strerror(errno));
        return;
      }
      if (encrypted_) {
        raw.insert(raw.end(), buffer, buffer + n);
        size_t whole = raw.size() & ~size_t(7);
        for (size_t i = 0; i < whole; i += 8)
          BF_ecb_encrypt(&raw[i], &raw[i], &schedule_, BF_DECRYPT);
        text.append(reinterpret_cast<const char*>(raw.data()), whole);
        raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(whole));
      } else {
        text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
      }

      for (;;) {
        while (start < text.size() && textOffset + start < paddingEnd && text[start] == '\0')
          ++start;
        if (start < text.size() && text[start] != '\0')
          paddingEnd = 0;
        scanned = std::max(scanned, start);
        size_t end = text.find("\n\n", scanned > start ? scanned - 1 : start);
        if (end == std::string::npos) {
          scanned = text.size();
          break;
        }
        std::string command = text.substr(start, end - start);
        start = end + 2;
        scanned = start;
        if (encrypted_)
          paddingEnd = (textOffset + start + 7) & ~uint64_t(7);
        respond(command);
        if (dead_)
          return;
      }
      if (start > 0) {
        text.erase(0, start);
        textOffset += start;
        scanned -= start;
        start = 0;
      }
    }
  }

  void respond(const std::string& command) {
    for (const ScriptEntry& entry : script_) {
      if (entry.command == command) {
        sendResponse(entry.response);
        return;
      }
    }
    if (std::find(opt_.naks.begin(), opt_.naks.end(), command) != opt_.naks.end()) {
      sendResponse("code=nak\nmessage=Command refused.\n\n");
      return;
    }
    if (command == "nak" || command.compare(0, 4, "nak ") == 0) {
      std::string message = command.size() > 4 ? command.substr(4) : "Command failed.";
      sendResponse("code=nak\nmessage=" + message + "\n\n");
      return;
    }
    unsigned long long size = 0;
    if (sizeArgument(command, "bulk ", size)) {
      bulk(size);
      return;
    }
    if (sizeArgument(command, "huge ", size)) {
      huge(size);
      return;
    }
    sendResponse("code=ack\nmessage=" + escapeText(command) + "\n\n");
  }

  static bool sizeArgument(const std::string& command, const char* word, unsigned long long& size) {
    size_t wordLength = std::strlen(word);
    if (command.compare(0, wordLength, word) != 0)
      return false;
    std::string digits = command.substr(wordLength);
    if (digits.empty() || digits.size() > 12 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    size = std::strtoull(digits.c_str(), nullptr, 10);
    return true;
  }

  // Typical records: five key=value lines of about 30 bytes each. Every record
  // with its "-" line is a whole number of cipher blocks long, so a period of
  // them is enciphered once and then sent again and again: the peer must
  // outrun any client it serves in a benchmark.
  static std::string bulkRecord(unsigned long i) {
    char text[256];
    int n = std::snprintf(text, sizeof text,
                          "code=ack\n"
                          "message=lease %08lu is active\n"
                          "client=00:16:3e:%02lx:%02lx:%02lx\n"
                          "address=10.%03lu.%03lu.%03lu/16\n"
                          "expires=2030-01-01 00:00:00 UTC",
                          i, (i >> 16) & 255, (i >> 8) & 255, i & 255, (i >> 16) & 255,
                          (i >> 8) & 255, i & 255);
    std::string record(text, static_cast<size_t>(n));
    while ((record.size() + 3) % 8 != 0)
      record += '.';
    return record + "\n-\n";
  }

  static std::string hugeLine(unsigned long i) {
    char text[64];
    int n = std::snprintf(text, sizeof text, "line%010lu=abcdefghijklmnop\n", i);
    return std::string(text, static_cast<size_t>(n));
  }

  void bulk(unsigned long long size) {
    static const std::string tail = "code=ack\nmessage=end of listing\n\n";
    size_t unit = bulkRecord(0).size();
    unsigned long long units = size > tail.size() ? (size - tail.size() + unit - 1) / unit : 0;
    writePeriodic(bulkPeriod_, bulkRecord, units);
    write(tail);
    endMessage();
  }

  void huge(unsigned long long size) {
    static const std::string head = "code=ack\nmessage=one single huge record\n";
    size_t unit = hugeLine(0).size();
    unsigned long long used = head.size() + 1;
    unsigned long long units = size > used ? (size - used + unit - 1) / unit : 0;
    write(head);
    writePeriodic(hugePeriod_, hugeLine, units);
    write("\n", 1);
    endMessage();
  }

  // Writes `units` units made by `make` (each a whole number of blocks long,
  // numbered cyclically) as part of the current message.
  void writePeriodic(std::string& period, std::string (*make)(unsigned long),
                     unsigned long long units) {
    const unsigned long kPeriodUnits = 512;
    flush(false);
    if (!out_.empty()) { // not on a block boundary: no cached blocks fit
      for (unsigned long long i = 0; i < units && !dead_; ++i)
        write(make(static_cast<unsigned long>(i % kPeriodUnits)));
      return;
    }
    if (period.empty()) {
      for (unsigned long i = 0; i < kPeriodUnits; ++i)
        period += make(i);
      if (encrypted_)
        for (size_t i = 0; i < period.size(); i += 8)
          BF_ecb_encrypt(reinterpret_cast<unsigned char*>(&period[i]),
                         reinterpret_cast<unsigned char*>(&period[i]), &schedule_, BF_ENCRYPT);
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(period.data());
    size_t unit = period.size() / kPeriodUnits;
    for (; units >= kPeriodUnits && !dead_; units -= kPeriodUnits) {
      sendWire(bytes, period.size());
      messageLength_ += period.size();
    }
    if (units > 0 && !dead_) {
      sendWire(bytes, static_cast<size_t>(units) * unit);
      messageLength_ += static_cast<size_t>(units) * unit;
    }
  }

  // Message output: bytes collect in `out_` and leave as whole blocks, so a
  // message of any size streams through a bounded buffer.
  void write(const std::string& data) { write(data.data(), data.size()); }

  void write(const char* data, size_t length) {
    if (dead_)
      return;
    out_.insert(out_.end(), data, data + length);
    messageLength_ += length;
    if (out_.size() >= kFlushSize)
      flush(false);
  }

  // Pads the message to whole blocks, one at least, and sends what is left,
  // or with `send` false keeps it to leave with the next messages. Messages
  // kept before it are whole blocks already.
  void endMessage(bool send = true) {
    if (encrypted_)
      out_.resize(messageLength_ == 0 ? out_.size() + 8 : (out_.size() + 7) & ~size_t(7), 0);
    if (send)
      flush(true);
    messageLength_ = 0;
  }

  void flush(bool all) {
    if (dead_) {
      out_.clear();
      return;
    }
    size_t length = encrypted_ && !all ? out_.size() & ~size_t(7) : out_.size();
    if (encrypted_)
      for (size_t i = 0; i < length; i += 8)
        BF_ecb_encrypt(&out_[i], &out_[i], &schedule_, BF_ENCRYPT);
    sendWire(out_.data(), length);
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(length));
  }

  // Everything on the TCP connection leaves here: pieces, pauses and the
  // requested cut happen on the wire, whatever the framing above.
  bool sendWire(const uint8_t* data, size_t length) {
    if (dead_)
      return false;
    if (responsePhase_ && opt_.closeAfter >= 0) {
      unsigned long long limit = static_cast<unsigned long long>(opt_.closeAfter);
      unsigned long long room = limit > responseBytes_ ? limit - responseBytes_ : 0;
      if (length >= room) {
        length = static_cast<size_t>(room);
        closing_ = true;
      }
    }
    size_t piece = opt_.chunk > 0 ? opt_.chunk : length;
    for (size_t done = 0; done < length;) {
      size_t n = std::min(piece, length - done);
      if (opt_.chunk > 0 && opt_.chunkDelayMs > 0)
        usleep(opt_.chunkDelayMs * 1000);
      if (!sendAll(fd_, data + done, n)) {
        dead_ = true;
        return false;
      }
      done += n;
      if (responsePhase_)
        responseBytes_ += n;
    }
    if (closing_)
      dead_ = true;
    return !dead_;
  }

  int fd_;
  const Options& opt_;
  const std::vector<ScriptEntry>& script_;
  bool encrypted_;
  BF_KEY schedule_{};
  std::string bulkPeriod_;
  std::string hugePeriod_;
  std::vector<uint8_t> out_;
  size_t messageLength_ = 0;
  bool responsePhase_ = false;
  unsigned long long responseBytes_ = 0;
  bool closing_ = false;
  bool dead_ = false;
};

// ---- the port query -----------------------------------------------------------

void serveQueries(int udp, int spoofSocket, const Options& options, std::string reply) {
  char buffer[2048];
  for (;;) {
    Address from;
    from.length = sizeof from.storage;
    ssize_t n = recvfrom(udp, buffer, sizeof buffer, 0, from.get(), &from.length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      logLine("port query receive failed: %s", std::strerror(errno));
      return;
    }
    std::string query(buffer, static_cast<size_t>(n));
    if (query != "config_port") {
      logLine("ignored datagram from %s: '%s' (%zd bytes)", from.text().c_str(),
              escapeText(query).c_str(), n);
      continue;
    }
    if (spoofSocket >= 0) {
      sendto(spoofSocket, options.spoofReply.data(), options.spoofReply.size(), 0, from.get(),
             from.length);
      logLine("port query from %s: spoofed '%s' from 127.0.0.2", from.text().c_str(),
              escapeText(options.spoofReply).c_str());
    }
    if (options.silent) {
      logLine("port query from %s: not answered (silent)", from.text().c_str());
      continue;
    }
    if (options.replyDelayMs > 0) {
      logLine("port query from %s: pausing %u ms before the answer as asked", from.text().c_str(),
              options.replyDelayMs);
      usleep(options.replyDelayMs * 1000);
    }
    sendto(udp, reply.data(), reply.size(), 0, from.get(), from.length);
    logLine("port query from %s: answered '%s'", from.text().c_str(), escapeText(reply).c_str());
  }
}

// ---- command line -------------------------------------------------------------

Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
      hasValue = true;
    }
    auto flag = [&](const char* name) {
      if (arg != name)
        return false;
      if (hasValue)
        throw UsageError(arg + " takes no value");
      return true;
    };
    auto option = [&](const char* name) {
      if (arg != name)
        return false;
      if (!hasValue) {
        if (i + 1 >= argc)
          throw UsageError(arg + " needs a value");
        value = argv[++i];
      }
      return true;
    };
    if (flag("--help")) {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (option("--bind")) {
      o.bind = value;
    } else if (option("--udp-port")) {
      o.udpPort = static_cast<uint16_t>(parseNumber(arg, value, 65535));
    } else if (option("--tcp-port")) {
      o.tcpPort = static_cast<uint16_t>(parseNumber(arg, value, 65535));
    } else if (option("--port-file")) {
      o.portFile = value;
    } else if (flag("--background")) {
      o.background = true;
    } else if (option("--log")) {
      o.logFile = value;
    } else if (flag("--clear")) {
      o.clear = true;
    } else if (option("--reply")) {
      o.reply = unescape(value);
      o.replySet = true;
    } else if (flag("--silent")) {
      o.silent = true;
    } else if (option("--reply-delay")) {
      o.replyDelayMs = static_cast<unsigned>(parseNumber(arg, value, 10000));
    } else if (flag("--spoof")) {
      o.spoof = true;
    } else if (option("--spoof-reply")) {
      o.spoofReply = unescape(value);
    } else if (flag("--refuse")) {
      o.refuse = true;
    } else if (option("--user")) {
      o.user = unescape(value);
    } else if (option("--password")) {
      o.password = unescape(value);
    } else if (flag("--long-key")) {
      o.longKey = true;
    } else if (option("--login-pause")) {
      o.loginPauseMs = static_cast<unsigned>(parseNumber(arg, value, 10000));
    } else if (option("--header")) {
      o.header = unescape(value);
    } else if (option("--header-message")) {
      o.headerMessages.push_back(unescape(value));
    } else if (flag("--endless-header")) {
      o.endlessHeader = true;
    } else if (flag("--split-records")) {
      o.splitRecords = true;
    } else if (option("--chunk")) {
      o.chunk = parseNumber(arg, value, 1u << 20);
    } else if (option("--chunk-delay")) {
      o.chunkDelayMs = static_cast<unsigned>(parseNumber(arg, value, 10000));
    } else if (option("--close-login-after")) {
      o.closeLoginAfter = static_cast<long long>(parseNumber(arg, value, kLoginBlockSize));
    } else if (option("--close-after")) {
      o.closeAfter = static_cast<long long>(parseNumber(arg, value, 1ull << 50));
      o.cut = Options::Cut::Close;
    } else if (option("--reset-after")) {
      o.closeAfter = static_cast<long long>(parseNumber(arg, value, 1ull << 50));
      o.cut = Options::Cut::Reset;
    } else if (option("--stall-after")) {
      o.closeAfter = static_cast<long long>(parseNumber(arg, value, 1ull << 50));
      o.cut = Options::Cut::Stall;
    } else if (option("--reset-delay")) {
      o.resetDelayMs = static_cast<unsigned>(parseNumber(arg, value, 10000));
    } else if (option("--script")) {
      o.scriptFile = value;
    } else if (option("--nak")) {
      o.naks.push_back(unescape(value));
    } else if (option("--sessions")) {
      o.sessions = static_cast<unsigned>(parseNumber(arg, value, 1000000));
    } else if (option("--time-limit")) {
      o.timeLimit = static_cast<unsigned>(parseNumber(arg, value, 86400));
      if (o.timeLimit == 0)
        throw UsageError("--time-limit must be at least 1 second");
    } else {
      throw UsageError("unknown option '" + std::string(argv[i]) + "'");
    }
  }
  return o;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void writePortFile(const std::string& path, const std::string& line) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << line;
    if (!out)
      fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    fail("cannot rename " + temporary);
}

std::atomic<unsigned> g_finished{0};

} // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<ScriptEntry> script;
  try {
    options = parseOptions(argc, argv);
    if (!options.scriptFile.empty())
      script = loadScript(options.scriptFile);
    makeAddress(options.bind, 0);
    if (options.spoof && makeAddress(options.bind, 0).family() != AF_INET)
      throw UsageError("--spoof needs an IPv4 --bind address");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "rconsole_peer: %s\n%s", e.what(), kUsage);
    return 2;
  }

  if (!options.logFile.empty()) {
    g_log = std::fopen(options.logFile.c_str(), "a");
    if (!g_log) {
      std::fprintf(stderr, "rconsole_peer: cannot open log file '%s': %s\n",
                   options.logFile.c_str(), std::strerror(errno));
      return 1;
    }
  }

  int udp = openBound(makeAddress(options.bind, options.udpPort), SOCK_DGRAM);
  int tcp = openBound(makeAddress(options.bind, options.tcpPort), SOCK_STREAM);
  if (!options.refuse && listen(tcp, 16) != 0)
    fail("listen");
  int spoofSocket = -1;
  if (options.spoof)
    spoofSocket = openBound(makeAddress("127.0.0.2", localPort(udp)), SOCK_DGRAM);

  uint16_t tcpPort = localPort(tcp);
  std::string reply =
      options.replySet ? options.reply : std::string("{tcp}") + (options.clear ? ",clear" : "");
  reply = replaceAll(reply, "{tcp}", std::to_string(tcpPort));

  auto portsLine = [&](pid_t pid) {
    return "udp_port=" + std::to_string(localPort(udp)) + " tcp_port=" + std::to_string(tcpPort) +
           " pid=" + std::to_string(static_cast<long>(pid)) + "\n";
  };
  if (options.background) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0)
      fail("fork");
    if (child > 0) {
      // The sockets already listen, so the caller may go ahead when this returns.
      if (!options.portFile.empty())
        writePortFile(options.portFile, portsLine(child));
      std::fputs(portsLine(child).c_str(), stdout);
      std::fflush(stdout);
      _exit(0);
    }
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO); // the caller may wait for the end of these pipes
      close(null);
    }
  } else {
    if (!options.portFile.empty())
      writePortFile(options.portFile, portsLine(getpid()));
    std::fputs(portsLine(getpid()).c_str(), stdout);
    std::fflush(stdout);
  }
  // Set after the fork: an alarm does not pass to a child.
  alarm(options.timeLimit);

  logLine("serving on %s: %s, udp_port=%u tcp_port=%u%s", options.bind.c_str(),
          options.clear ? "clear" : "enciphered", localPort(udp), tcpPort,
          options.refuse ? " (not listening)" : "");

  std::thread(serveQueries, udp, spoofSocket, std::cref(options), reply).detach();

  if (options.refuse) {
    for (;;)
      pause();
  }
  for (;;) {
    Address from;
    from.length = sizeof from.storage;
    int fd = accept4(tcp, from.get(), &from.length, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      fail("accept");
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    logLine("connection from %s", from.text().c_str());
    std::thread([fd, &options, &script, text = from.text()] {
      Connection(fd, options, script).run();
      logLine("connection from %s ended", text.c_str());
      if (options.sessions > 0 && ++g_finished >= options.sessions) {
        logLine("%u sessions done, exiting", options.sessions);
        _exit(0);
      }
    }).detach();
  }
}
