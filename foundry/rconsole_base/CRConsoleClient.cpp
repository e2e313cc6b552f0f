//===- CRConsoleClient.cpp - Client of a server's remote console ----------===//

#include "rconsole_base/CRConsoleClient.h"

#include "rconsole_base/CBlockFraming.h"
#include "rconsole_base/CExNoResponse.h"
#include "rconsole_base/CHeaderReader.h"
#include "rconsole_base/CLoginBlock.h"
#include "rconsole_base/CPortReply.h"
#include "rconsole_base/CRecordVerdict.h"
#include "standard/CDeadline.h"
#include "standard/CSecretMemory.h"
#include "standard/CSockDgram.h"
#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <ace/OS_NS_stropts.h>
#include <ace/SOCK_Connector.h>

#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

namespace {

constexpr const char* kModule = "rconsole_base";
// Receives of the login header and of responses ask for this much at once.
constexpr int32_t kChunk = 16384;

// A record's verdict becomes the command's result as it is.
constexpr bool sameNumber(int32_t verdict, int32_t result) { return verdict == result; }
static_assert(sameNumber(tern::CRecordVerdict::NONE, CRConsoleClient::RESULT_DONE) &&
                  sameNumber(tern::CRecordVerdict::ACK, CRConsoleClient::RESULT_ACK) &&
                  sameNumber(tern::CRecordVerdict::NAK, CRConsoleClient::RESULT_NAK),
              "record verdicts and command results must agree");

// One receive from the stream that waits at most `limit` (null: without
// limit), however long that is.
ssize_t receive(tern::CSockStream& stream, char* buffer, std::size_t length,
                const ACE_Time_Value* limit) {
  return tern::CDeadline(limit).wait(
      [&](const ACE_Time_Value* wait) { return stream.recv(buffer, length, wait); });
}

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

CRConsoleClient::CRConsoleClient(std::string appName, uint16_t port, uint16_t port6,
                                 int32_t timeoutSec, int32_t readTimeoutSec)
    : cipher_(), appName_(std::move(appName)), timeout_(timeoutSec, 0),
      readTimeout_(readTimeoutSec, 0), stream_(), port_(port), port6_(port6), encrypt_(true),
      recvBuffer_(), lastMessage_(), server_(), retryLogin_(false), loginFailures_(0),
      recordCount_(0), readFailed_(false), readError_(0) {}

CRConsoleClient::~CRConsoleClient() { _closeStream(); }

//===----------------------------------------------------------------------===//
// Virtual operations
//===----------------------------------------------------------------------===//

bool CRConsoleClient::connect(std::string serverText) {
  server_ = serverText;
  tern::CEndpoint endpoint(serverText);
  if (endpoint.port() == 0)
    endpoint.port(endpoint.protocol_family() == AF_INET6 ? port6_ : port_);
  _queryPort(endpoint);
  if (endpoint.port() == 0)
    TERN_THROW_SITE(kModule, "CRConsoleClient::connect")
        .message("Cannot connect to server '%1'.", serverText)
        .reason("Invalid port.")
        .raise();
  return directConnect(endpoint);
}

int32_t CRConsoleClient::disconnect() { return _closeStream(); }

bool CRConsoleClient::directConnect(const tern::CEndpoint& endpoint) {
  for (;;) {
    _connectServer(endpoint);
    int blocking = 0;
    if (ACE_OS::ioctl(stream_.get_handle(), FIONBIO, &blocking) < 0) {
      const int error = errno;
      TERN_THROW_SITE(kModule, "CRConsoleClient::directConnect")
          .message("Cannot set blocking mode on the socket.")
          .code(error)
          .raise();
    }
    if (!_authenticate())
      return false;
    std::string header;
    if (_readHeader(header) == 0) {
      printHeader(header);
      loginFailures_ = 0;
      return true;
    }
    // A server refuses a login by closing the connection before the header.
    if (!retryLogin_)
      TERN_THROW_SITE(kModule, "CRConsoleClient::directConnect")
          .message("Failed to login to remote server '%1'.", endpoint.string())
          .reason("The password is incorrect.")
          .raise();
    ++loginFailures_;
    _closeStream();
  }
}

int32_t CRConsoleClient::sendCommand(std::string command) {
  // Sends take a signed 32-bit length: a longer command would be cut to a
  // wrong length there, so it is refused before anything goes out.
  if (_wireLength(command) > static_cast<std::size_t>(INT32_MAX))
    TERN_THROW_SITE(kModule, "CRConsoleClient::sendCommand")
        .message("Failed to send a command.")
        .reason("The command is longer than %1 bytes.", std::to_string(INT32_MAX))
        .raise();
  lastMessage_.clear();
  recordCount_ = 0;
  _prepareCommand(command);
  _send(command.data(), static_cast<int32_t>(command.size()));

  recvBuffer_.clear();
  bool end = false;
  int32_t result = RESULT_DONE;
  std::string record;
  char chunk[kChunk];
  for (;;) {
    // _recv zeroes the chunk before it receives.
    const int32_t received = _recv(chunk, kChunk, _getReadTimeout());
    if (received <= 0) {
      // Kept before confirmReconnect, which may change errno.
      const int error = received < 0 ? errno : 0;
      if (confirmReconnect()) {
        _closeStream();
        if (!connect(server_))
          TERN_THROW_SITE(kModule, "CRConsoleClient::sendCommand")
              .message("Failed to reconnect to remote server.")
              .reason("Reconnect cancelled by user request.")
              .raise();
        _prepareCommand(command);
        _send(command.data(), static_cast<int32_t>(command.size()));
        continue;
      }
      if (received == 0)
        return RESULT_CLOSED;
      TERN_THROW_SITE(kModule, "CRConsoleClient::sendCommand")
          .message("Failed to read from a socket.")
          .code(error)
          .raise();
    }
    // Shows the chunk, cuts the records it completes and judges them.
    printResponse(chunk, received);
    recvBuffer_.append(chunk, static_cast<std::size_t>(received));
    while (_extractRecord(record, end)) {
      const int32_t verdict = _parseRecord(record);
      if (verdict != tern::CRecordVerdict::NONE)
        result = verdict;
      ++recordCount_;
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
  constexpr std::size_t kQueryLength = sizeof query - 1;
  constexpr std::size_t kBufferSize = 200;

  tern::CEndpoint local(endpoint);
  local.set_inaddr_any();
  local.port(0);
  tern::CSockDgram socket;
  if (socket.open(local, 17, false) < 0) {
    const int error = errno;
    TERN_THROW_SITE(kModule, "CRConsoleClient::_queryPort")
        .message("Cannot create a datagram socket.")
        .code(error)
        .raise();
  }
  DgramCloser closer(socket);
  auto noResponse = [&]() {
    socket.close();
    TERN_THROW_SITE(kModule, "CRConsoleClient::_queryPort")
        .message("Cannot connect.")
        .reason("The %1 service is not running on the remote server.", appName_)
        .raise<CExNoResponse>();
  };

  char buffer[kBufferSize];
  std::memset(buffer, 0, kBufferSize);
  std::memcpy(buffer, query, kQueryLength);
  if (socket.send_blocked(buffer, kQueryLength, endpoint, 0) < 0)
    noResponse();

  // Replies are accepted only from the queried address; anything else is
  // dropped and the wait goes on, bounded by one limit for the whole wait.
  tern::CDeadline deadline(_getTimeout());
  for (;;) {
    std::memset(buffer, 0, kBufferSize);
    tern::CEndpoint sender;
    // MSG_TRUNC reports a datagram's whole length, so that a reply too long
    // for the buffer fails instead of being cut silently.
    const ssize_t received = deadline.wait([&](const ACE_Time_Value* wait) {
      return socket.recv(buffer, kBufferSize - 1, sender, MSG_TRUNC, wait);
    });
    if (received < 0)
      noResponse();
    if (!(sender.ip_address() == endpoint.ip_address()))
      continue;
    if (received > static_cast<ssize_t>(kBufferSize - 1))
      noResponse();
    break;
  }
  buffer[kBufferSize - 1] = '\0';

  const tern::CPortReply reply(buffer);
  endpoint.port(reply.port());
  encrypt_ = !reply.clear();
}

void CRConsoleClient::_connectServer(tern::CEndpoint endpoint) {
  readFailed_ = false;
  ACE_SOCK_Connector connector;
  // ACE closes the stream when a timed connect expires, so a connect that
  // waits again after a cut wait starts afresh.
  const int connected = tern::CDeadline(_getReadTimeout()).wait([&](const ACE_Time_Value* wait) {
    return connector.connect(stream_, endpoint, wait, ACE_Addr::sap_any, 0, 0, 0, 0);
  });
  if (connected < 0) {
    const int error = errno;
    TERN_THROW_SITE(kModule, "CRConsoleClient::_connectServer")
        .message("Cannot connect to server %1.", endpoint.string())
        .code(error)
        .raise();
  }
}

bool CRConsoleClient::_authenticate() {
  if (!encrypt_)
    return true;
  std::string password;
  std::string user;
  // The credentials are overwritten on every way out of the login.
  const tern::CSecretMemory::Guard guard(password, user);
  if (!getPassword(password))
    return false;
  if (!getUser(user))
    return false;

  unsigned char block[tern::CLoginBlock::kSize];
  std::memset(block, 0, sizeof block);
  std::size_t filled = 0;
  // The wait limit bounds the whole block, however the server splits it.
  tern::CDeadline deadline(_getTimeout());
  while (filled < sizeof block) {
    const int32_t received = deadline.wait([&](const ACE_Time_Value* wait) {
      return _recvPlain(reinterpret_cast<char*>(block) + filled,
                        static_cast<int32_t>(sizeof block - filled), wait);
    });
    if (received <= 0) {
      // A close is no socket error; do not report a stale one with it.
      const int error = received < 0 ? errno : 0;
      TERN_THROW_SITE(kModule, "CRConsoleClient::_authenticate")
          .message("Can't communicate with the server.")
          .code(error)
          .raise();
    }
    filled += static_cast<std::size_t>(received);
  }

  // The password key becomes the connection's key for everything after the
  // login block.
  std::string key = tern::CLoginBlock::key(password, tern::CLoginBlock::longKey(block));
  cipher_.init(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  tern::CSecretMemory::wipe(key);
  tern::CLoginBlock::answer(block, user, cipher_);
  const int32_t sent =
      _sendPlain(reinterpret_cast<const char*>(block), static_cast<int32_t>(sizeof block));
  const int error = errno;
  tern::CSecretMemory::wipe(block, sizeof block);
  if (sent < 0) {
    TERN_THROW_SITE(kModule, "CRConsoleClient::_authenticate")
        .message("Can't communicate with the server.")
        .code(error)
        .raise();
  }
  return true;
}

int32_t CRConsoleClient::_readHeader(std::string& header) {
  header.clear();
  tern::CHeaderReader reader;
  char chunk[kChunk];
  for (;;) {
    const int32_t received = _recv(chunk, kChunk, _getReadTimeout());
    if (received <= 0)
      return -1;
    const tern::CHeaderReader::Status status =
        reader.feed(chunk, static_cast<std::size_t>(received));
    if (status == tern::CHeaderReader::TOO_LONG)
      TERN_THROW_SITE(kModule, "CRConsoleClient::_readHeader")
          .message("Failed to read the login header.")
          .reason("The header is longer than %1 bytes.",
                  std::to_string(tern::CHeaderReader::kLimit))
          .raise();
    if (status == tern::CHeaderReader::DONE) {
      header = reader.header();
      return 0;
    }
  }
}

//===----------------------------------------------------------------------===//
// Transport
//===----------------------------------------------------------------------===//

int32_t CRConsoleClient::_send(const char* data, int32_t length) {
  return encrypt_ ? _sendEncrypted(data, length) : _sendPlain(data, length);
}

int32_t CRConsoleClient::_recv(char* buffer, int32_t length, const ACE_Time_Value* wait) {
  return encrypt_ ? _recvDecrypted(buffer, length, wait) : _recvPlain(buffer, length, wait);
}

int32_t CRConsoleClient::_sendPlain(const char* data, int32_t length) {
  return static_cast<int32_t>(stream_.send_blocked(data, static_cast<std::size_t>(length), 0));
}

int32_t CRConsoleClient::_sendEncrypted(const char* data, int32_t length) {
  const std::size_t size = static_cast<std::size_t>(length);
  const std::size_t padded = tern::CBlockFraming::paddedLength(size);
  std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[padded]);
  if (!frame)
    return -1;
  std::memset(frame.get(), 0, padded);
  std::memcpy(frame.get(), data, size);
  tern::CBlockFraming::encipher(cipher_, frame.get(), padded);
  return static_cast<int32_t>(stream_.send_blocked(frame.get(), padded, 0));
}

int32_t CRConsoleClient::_recvPlain(char* buffer, int32_t length, const ACE_Time_Value* wait) {
  std::memset(buffer, 0, static_cast<std::size_t>(length));
  return static_cast<int32_t>(receive(stream_, buffer, static_cast<std::size_t>(length), wait));
}

int32_t CRConsoleClient::_recvDecrypted(char* buffer, int32_t length, const ACE_Time_Value* wait) {
  constexpr std::size_t kBlock = tern::CBlockFraming::kBlock;
  if (readFailed_) {
    errno = readError_;
    return -1;
  }
  unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
  const std::size_t size = static_cast<std::size_t>(length);
  std::memset(buffer, 0, size);
  std::size_t total = 0;
  for (;;) {
    const ssize_t received = receive(stream_, buffer + total, size - total, wait);
    const int error = errno;
    const bool failed = received < 0;
    if (failed && total == 0)
      return -1;
    // The peer closed or the read failed, possibly inside a block: the whole
    // blocks are delivered and the incomplete rest dropped.
    const bool closed = received == 0;
    if (!failed)
      total += static_cast<std::size_t>(received);
    if (!failed && !closed && total % kBlock != 0)
      continue;
    const std::size_t whole = total - total % kBlock;
    tern::CBlockFraming::decipher(cipher_, bytes, whole);
    // Without padding, so no reader mistakes it for text; the zeros after
    // the kept bytes keep the buffer as a receive leaves it.
    const std::size_t kept = tern::CBlockFraming::dropPadding(bytes, whole);
    std::memset(buffer + kept, 0, total - kept);
    if (failed) {
      // Bytes of a block were lost with the failure, so no later read would
      // start on a block boundary: the failure ends reading on this
      // connection and is reported after what came before it.
      readFailed_ = true;
      readError_ = error;
      if (kept > 0)
        return static_cast<int32_t>(kept);
      errno = error;
      return -1;
    }
    // Padding alone is no data, and 0 would tell the caller that the peer
    // closed: receive again.
    if (kept > 0 || closed)
      return static_cast<int32_t>(kept);
    total = 0;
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
  return recvBuffer_.extract(record, end);
}

int32_t CRConsoleClient::_parseRecord(const std::string& record) {
  return tern::CRecordVerdict::judge(record, lastMessage_);
}

std::size_t CRConsoleClient::_wireLength(const std::string& command) const {
  const std::size_t text = command.find_last_not_of('\n');
  const std::size_t prepared = (text == std::string::npos ? 0 : text + 1) + 2;
  return encrypt_ ? tern::CBlockFraming::paddedLength(prepared) : prepared;
}

int32_t CRConsoleClient::_closeStream() {
  readFailed_ = false;
  // The server sees the end of the stream before the socket goes.
  stream_.close_writer();
  return stream_.close();
}

const ACE_Time_Value* CRConsoleClient::_getTimeout() const {
  return timeout_.sec() != 0 ? &timeout_ : nullptr;
}

const ACE_Time_Value* CRConsoleClient::_getReadTimeout() const {
  return readTimeout_.sec() != 0 ? &readTimeout_ : nullptr;
}
