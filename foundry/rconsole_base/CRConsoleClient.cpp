//===- CRConsoleClient.cpp - Client of a server's remote console ----------===//

#include "rconsole_base/CRConsoleClient.h"

#include "rconsole_base/CBlockFraming.h"
#include "rconsole_base/CExNoResponse.h"
#include "rconsole_base/CLoginBlock.h"
#include "rconsole_base/CPortReply.h"
#include "rconsole_base/CRecordVerdict.h"
#include "standard/CSockDgram.h"
#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <ace/OS_NS_stropts.h>
#include <ace/SOCK_Connector.h>

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr const char* MODULE = "rconsole_base";
// Receives of the login header and of responses ask for this much at once.
constexpr int32_t CHUNK = 16384;

// Closes the port query's socket on every way out, the mapping failures of
// a send included (the socket class itself never closes).
class DgramCloser {
public:
  explicit DgramCloser(tern::CSockDgram& socket) : socket_(socket) {}
  ~DgramCloser() { socket_.close(); }
  DgramCloser(const DgramCloser&) = delete;
  DgramCloser& operator=(const DgramCloser&) = delete;

private:
  tern::CSockDgram& socket_;
};

} // namespace

CRConsoleClient::CRConsoleClient(std::string appName_, uint16_t port_, uint16_t port6_,
                                 int32_t timeoutSec, int32_t readTimeoutSec)
    : cipher(), appName(std::move(appName_)), timeout(timeoutSec, 0),
      readTimeout(readTimeoutSec, 0), stream(), port(port_), port6(port6_), encrypt(true),
      recvBuffer(), lastMessage(), server(), retryLogin(false), loginFailures(0),
      recordCount(0) {}

CRConsoleClient::~CRConsoleClient() { stream.close(); }

//===----------------------------------------------------------------------===//
// Virtual operations
//===----------------------------------------------------------------------===//

bool CRConsoleClient::connect(std::string serverText) {
  server = serverText;
  tern::CEndpoint endpoint(serverText);
  if (endpoint.port() == 0)
    endpoint.port(endpoint.protocol_family() == AF_INET6 ? port6 : port);
  _queryPort(endpoint);
  if (endpoint.port() == 0)
    TERN_THROW_SITE(MODULE, "CRConsoleClient::connect")
        .message("Cannot connect to server '%1'.", serverText)
        .reason("Invalid port.")
        .raise();
  return directConnect(endpoint);
}

int32_t CRConsoleClient::disconnect() { return stream.close(); }

bool CRConsoleClient::directConnect(const tern::CEndpoint& endpoint) {
  for (;;) {
    _connectServer(endpoint);
    int blocking = 0;
    if (ACE_OS::ioctl(stream.get_handle(), FIONBIO, &blocking) < 0) {
      const int error = errno;
      TERN_THROW_SITE(MODULE, "CRConsoleClient::directConnect")
          .message("Cannot set blocking mode on the socket.")
          .code(error)
          .raise();
    }
    if (!_authenticate())
      return false;
    std::string header;
    if (_readHeader(header) == 0) {
      printHeader(header);
      loginFailures = 0;
      return true;
    }
    // A server refuses a login by closing the connection before the header.
    if (!retryLogin)
      TERN_THROW_SITE(MODULE, "CRConsoleClient::directConnect")
          .message("Failed to login to remote server '%1'.", endpoint.string())
          .reason("The password is incorrect.")
          .raise();
    ++loginFailures;
    stream.close();
  }
}

int32_t CRConsoleClient::sendCommand(std::string command) {
  lastMessage.clear();
  recordCount = 0;
  _prepareCommand(command);
  _send(command.data(), static_cast<int32_t>(command.size()));

  recvBuffer.clear();
  bool end = false;
  int32_t result = RESULT_DONE;
  std::string record;
  char chunk[CHUNK];
  for (;;) {
    // _recv zeroes the chunk before it receives.
    const int32_t received = _recv(chunk, CHUNK, _getReadTimeout());
    if (received <= 0) {
      // Kept before confirmReconnect, which may change errno.
      const int error = received < 0 ? errno : 0;
      if (confirmReconnect()) {
        stream.close();
        if (!connect(server))
          TERN_THROW_SITE(MODULE, "CRConsoleClient::sendCommand")
              .message("Failed to reconnect to remote server.")
              .reason("Reconnect cancelled by user request.")
              .raise();
        _prepareCommand(command);
        _send(command.data(), static_cast<int32_t>(command.size()));
        continue;
      }
      if (received == 0)
        return RESULT_CLOSED;
      TERN_THROW_SITE(MODULE, "CRConsoleClient::sendCommand")
          .message("Failed to read from a socket.")
          .code(error)
          .raise();
    }
    printResponse(chunk, received);
    recvBuffer.append(chunk, static_cast<std::size_t>(received));
    while (_extractRecord(record, end)) {
      const int32_t verdict = _parseRecord(record);
      if (verdict != tern::CRecordVerdict::NONE)
        result = verdict;
      ++recordCount;
      // The record is not used again: hand it over rather than copy it.
      onRecord(std::move(record));
    }
    if (end)
      return result;
  }
}

void CRConsoleClient::printHeader(std::string header) {
  std::cout.write(header.data(), static_cast<std::streamsize>(header.size()));
}

bool CRConsoleClient::getPassword(std::string& password) {
  password.clear();
  return true;
}

bool CRConsoleClient::getUser(std::string& user) {
  user.clear();
  return true;
}

void CRConsoleClient::printResponse(const char* data, int32_t length) {
  std::cout.write(data, length);
}

void CRConsoleClient::onRecord(std::string) {}

bool CRConsoleClient::confirmReconnect() { return false; }

//===----------------------------------------------------------------------===//
// Port query, connection and login
//===----------------------------------------------------------------------===//

void CRConsoleClient::_queryPort(tern::CEndpoint& endpoint) {
  static const char query[] = "config_port";
  constexpr std::size_t queryLength = sizeof query - 1;
  constexpr std::size_t bufferSize = 200;

  tern::CEndpoint local(endpoint);
  local.set_inaddr_any();
  local.port(0);
  tern::CSockDgram socket;
  if (socket.open(local, 17, false) < 0) {
    const int error = errno;
    TERN_THROW_SITE(MODULE, "CRConsoleClient::_queryPort")
        .message("Cannot create a datagram socket.")
        .code(error)
        .raise();
  }
  DgramCloser closer(socket);
  auto noResponse = [&]() {
    socket.close();
    TERN_THROW_SITE(MODULE, "CRConsoleClient::_queryPort")
        .message("Cannot connect.")
        .reason("The %1 service is not running on the remote server.", appName)
        .raise<CExNoResponse>();
  };

  char buffer[bufferSize];
  std::memset(buffer, 0, bufferSize);
  std::memcpy(buffer, query, queryLength);
  if (socket.send_blocked(buffer, queryLength, endpoint, 0) < 0)
    noResponse();

  // Replies are accepted only from the queried address; anything else is
  // dropped and the wait goes on, bounded by one limit for the whole wait.
  using Clock = std::chrono::steady_clock;
  const bool limited = _getTimeout() != nullptr;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout.sec());
  for (;;) {
    std::memset(buffer, 0, bufferSize);
    ACE_Time_Value remaining;
    if (limited) {
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
      if (left <= 0)
        noResponse();
      remaining.set(static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000));
    }
    tern::CEndpoint sender;
    // MSG_TRUNC reports a datagram's whole length, so that a reply too long
    // for the buffer fails instead of being cut silently.
    const ssize_t received = socket.recv(buffer, bufferSize - 1, sender, MSG_TRUNC,
                                         limited ? &remaining : nullptr);
    if (received < 0)
      noResponse();
    if (!(sender.ip_address() == endpoint.ip_address()))
      continue;
    if (received > static_cast<ssize_t>(bufferSize - 1))
      noResponse();
    break;
  }
  buffer[bufferSize - 1] = '\0';

  const tern::CPortReply reply(buffer);
  endpoint.port(reply.port());
  encrypt = !reply.clear();
}

void CRConsoleClient::_connectServer(tern::CEndpoint endpoint) {
  ACE_SOCK_Connector connector;
  if (connector.connect(stream, endpoint, _getReadTimeout(), ACE_Addr::sap_any, 0, 0, 0, 0) < 0) {
    const int error = errno;
    TERN_THROW_SITE(MODULE, "CRConsoleClient::_connectServer")
        .message("Cannot connect to server %1.", endpoint.string())
        .code(error)
        .raise();
  }
}

bool CRConsoleClient::_authenticate() {
  if (!encrypt)
    return true;
  std::string password;
  if (!getPassword(password))
    return false;
  std::string user;
  if (!getUser(user))
    return false;

  unsigned char block[tern::CLoginBlock::SIZE];
  std::memset(block, 0, sizeof block);
  std::size_t filled = 0;
  while (filled < sizeof block) {
    const int32_t received = _recvPlain(reinterpret_cast<char*>(block) + filled,
                                        static_cast<int32_t>(sizeof block - filled), _getTimeout());
    if (received <= 0) {
      // A close is no socket error; do not report a stale one with it.
      const int error = received < 0 ? errno : 0;
      TERN_THROW_SITE(MODULE, "CRConsoleClient::_authenticate")
          .message("Can't communicate with the server.")
          .code(error)
          .raise();
    }
    filled += static_cast<std::size_t>(received);
  }

  tern::CLoginBlock::answer(block, user, password, cipher);
  if (_sendPlain(reinterpret_cast<const char*>(block), static_cast<int32_t>(sizeof block)) < 0) {
    const int error = errno;
    TERN_THROW_SITE(MODULE, "CRConsoleClient::_authenticate")
        .message("Can't communicate with the server.")
        .code(error)
        .raise();
  }
  return true;
}

int32_t CRConsoleClient::_readHeader(std::string& header) {
  header.clear();
  char chunk[CHUNK];
  for (;;) {
    const int32_t received = _recv(chunk, CHUNK, _getReadTimeout());
    if (received <= 0)
      return -1;
    // Up to the first zero byte: drops the padding of enciphered messages.
    header.append(chunk, ::strnlen(chunk, static_cast<std::size_t>(received)));
    const std::size_t size = header.size();
    if (size >= 2 && header[size - 2] == '\n' && header[size - 1] == '\n')
      return 0;
  }
}

//===----------------------------------------------------------------------===//
// Transport
//===----------------------------------------------------------------------===//

int32_t CRConsoleClient::_send(const char* data, int32_t length) {
  return encrypt ? _sendEncrypted(data, length) : _sendPlain(data, length);
}

int32_t CRConsoleClient::_recv(char* buffer, int32_t length, const ACE_Time_Value* wait) {
  return encrypt ? _recvDecrypted(buffer, length, wait) : _recvPlain(buffer, length, wait);
}

int32_t CRConsoleClient::_sendPlain(const char* data, int32_t length) {
  return static_cast<int32_t>(stream.send_blocked(data, static_cast<std::size_t>(length), 0));
}

int32_t CRConsoleClient::_sendEncrypted(const char* data, int32_t length) {
  const std::size_t size = static_cast<std::size_t>(length);
  const std::size_t padded = tern::CBlockFraming::paddedLength(size);
  std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[padded]);
  if (!frame)
    return -1;
  std::memset(frame.get(), 0, padded);
  std::memcpy(frame.get(), data, size);
  tern::CBlockFraming::encipher(cipher, frame.get(), padded);
  return static_cast<int32_t>(stream.send_blocked(frame.get(), padded, 0));
}

int32_t CRConsoleClient::_recvPlain(char* buffer, int32_t length, const ACE_Time_Value* wait) {
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  return static_cast<int32_t>(stream.recv(buffer, static_cast<std::size_t>(length), wait));
}

int32_t CRConsoleClient::_recvDecrypted(char* buffer, int32_t length, const ACE_Time_Value* wait) {
  constexpr std::size_t block = tern::CBlockFraming::BLOCK;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
  const std::size_t size = static_cast<std::size_t>(length);
  std::memset(buffer, 0, size);
  std::size_t total = 0;
  for (;;) {
    const ssize_t received = stream.recv(buffer + total, size - total, wait);
    if (received < 0)
      return -1;
    if (received == 0) {
      // The peer closed, possibly inside a block: deliver the whole blocks
      // and drop the incomplete rest; the next receive reports the close.
      const std::size_t whole = total - total % block;
      std::memset(buffer + whole, 0, total - whole);
      tern::CBlockFraming::decipher(cipher, bytes, whole);
      return static_cast<int32_t>(whole);
    }
    total += static_cast<std::size_t>(received);
    if (total % block == 0) {
      tern::CBlockFraming::decipher(cipher, bytes, total);
      return static_cast<int32_t>(total);
    }
  }
}

//===----------------------------------------------------------------------===//
// Command exchange
//===----------------------------------------------------------------------===//

void CRConsoleClient::_prepareCommand(std::string& command) {
  tern::strip_trailing(command, '\n', 0);
  command += "\n\n";
}

bool CRConsoleClient::_extractRecord(std::string& record, bool& end) {
  return recvBuffer.extract(record, end);
}

int32_t CRConsoleClient::_parseRecord(const std::string& record) {
  return tern::CRecordVerdict::judge(record, lastMessage);
}

const ACE_Time_Value* CRConsoleClient::_getTimeout() const {
  return timeout.sec() != 0 ? &timeout : nullptr;
}

const ACE_Time_Value* CRConsoleClient::_getReadTimeout() const {
  return readTimeout.sec() != 0 ? &readTimeout : nullptr;
}
