//===- CRConsoleClient.h - Client of a server's remote console ------------===//
//
// One object carries one console connection at a time. It asks the server
// for its console's TCP port over UDP, connects, logs in with the Blowfish
// challenge (on an enciphered connection), and exchanges command sequences
// for responses that it cuts into key=value records:
//
//   MyClient client("Corvid DHCP", 67, 547, 3, 0);
//   client.connect("192.0.2.1");                 // query, connect, log in
//   int32_t result = client.sendCommand("show leases");
//   // 0 ended, 1 ack with message, 2 nak, 3 closed by the server
//
// It is a base for applications: the user name and password, how the login
// header and the responses are shown, what is done with each record and
// whether to reconnect after the connection drops are virtual operations
// with plain defaults. Failures are thrown as tern::CException (CExNoResponse
// when the port query gets no answer).
//
// Wait limits are whole seconds; 0 means no limit. `timeoutSec` bounds the
// whole wait for the port-query reply and the whole login block,
// `readTimeoutSec` the TCP connect and each read of the login header and of
// the responses. A limit holds however long it is: a wait longer than one
// socket wait can take (INT_MAX ms) is waited out in pieces.
//
// On an enciphered connection the zero padding of the server's messages is
// dropped as the bytes arrive: the header, the records and printResponse see
// the text without it. Zero bytes inside the text are data and stay. When a
// read fails (a reset, an expired wait limit) in the middle of a block, the
// whole blocks that came before it are still shown and cut into records, and
// the failure is reported after them, as on a clear connection.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CRCONSOLECLIENT_H
#define FOUNDRY_RCONSOLE_BASE_CRCONSOLECLIENT_H

#include "rconsole_base/CRecordBuffer.h"
#include "security/CBlowfish.h"
#include "standard/CEndpoint.h"
#include "standard/CSockStream.h"

#include <ace/Time_Value.h>

#include <cstdint>
#include <string>

class CRConsoleClient {
public:
  /// Command results of sendCommand.
  enum : int32_t {
    RESULT_DONE = 0,   ///< the response ended; no record gave a verdict
    RESULT_ACK = 1,    ///< the last verdict was an "ack" with a message
    RESULT_NAK = 2,    ///< the last verdict was a "nak"
    RESULT_CLOSED = 3, ///< the server closed the connection first
  };

  CRConsoleClient(std::string appName, uint16_t port, uint16_t port6, int32_t timeoutSec,
                  int32_t readTimeoutSec);
  CRConsoleClient(const CRConsoleClient&) = delete;
  CRConsoleClient& operator=(const CRConsoleClient&) = delete;

  /// Closes the connection without sending anything to the server.
  virtual ~CRConsoleClient();

  /// Resolves `server` (an endpoint text; without a port the query goes to
  /// `port`, or `port6` for an IPv6 server), asks it for its console port
  /// and connects there with directConnect. False when the login was
  /// abandoned by getPassword or getUser.
  virtual bool connect(std::string server);
  /// Closes the connection (the sending side is shut down first); the close
  /// result, 0 or -1.
  virtual int32_t disconnect();
  /// Connects to a known console endpoint, logs in and reads the login
  /// header, without a port query. On a fresh client it logs in enciphered.
  virtual bool directConnect(const tern::CEndpoint& endpoint);
  /// Sends one command sequence and reads its response; RESULT_* above.
  /// A command that would take 2 GiB or more on the wire is refused with
  /// an exception before anything is sent.
  virtual int32_t sendCommand(std::string command);
  /// Writes the login header to standard output as it is.
  virtual void printHeader(std::string header);
  /// The login password; false abandons the login. Default: empty, true.
  virtual bool getPassword(std::string& password);
  /// The login user name; false abandons the login. Default: empty, true.
  virtual bool getUser(std::string& user);
  /// Every received response chunk, as it arrives (zero bytes included;
  /// on an enciphered connection without the messages' padding).
  /// Default: the bytes to standard output, unchanged.
  virtual void printResponse(const char* data, int32_t length);
  /// Every response record, after it was judged. Default: nothing.
  virtual void onRecord(std::string record);
  /// Asked when the connection fails while a response is awaited; true
  /// reconnects to the same server and sends the command again.
  /// Default: false.
  virtual bool confirmReconnect();

  /// With true, a login that the server refuses is tried again on a new
  /// connection instead of being reported.
  void setRetryLogin(bool retry) { retryLogin_ = retry; }
  /// Logins refused since the last successful one.
  int32_t getLoginFailures() const { return loginFailures_; }
  bool isEncrypted() const { return encrypt_; }
  /// Records in the response to the last command.
  uint64_t getRecordCount() const { return recordCount_; }
  /// The server text last given to connect.
  std::string getServer() const { return server_; }
  /// The "message" of the last ack or nak record of the last command.
  std::string getLastMessage() const { return lastMessage_; }

protected:
  // Port query, connection and login.
  void _queryPort(tern::CEndpoint& endpoint);
  void _connectServer(tern::CEndpoint endpoint);
  bool _authenticate();
  int32_t _readHeader(std::string& header);

  // Transport: enciphered or clear by `encrypt`. Sends give the bytes sent
  // or a negative value; receives give the bytes received, 0 when the peer
  // closed, -1 (errno telling why) on failure or when the wait limit expired.
  //
  // An enciphered receive delivers whole blocks only. When the peer closes
  // inside a block, the whole blocks are delivered, the rest is dropped and
  // the next receive reads the close. When a read fails after bytes of the
  // current receive came in, the whole blocks among them are delivered (the
  // receive gives the bytes they hold without padding, or -1 when that is
  // nothing) and the rest is dropped. The failure is kept: the next receive,
  // and every one after it until the stream is closed or a new connection is
  // made, gives -1 with the failure's errno without reading the socket, which
  // may by then only report the end of the stream, or bytes that no longer
  // start a block.
  int32_t _send(const char* data, int32_t length);
  int32_t _recv(char* buffer, int32_t length, const ACE_Time_Value* timeout);
  int32_t _sendEncrypted(const char* data, int32_t length);
  int32_t _recvDecrypted(char* buffer, int32_t length, const ACE_Time_Value* timeout);
  int32_t _sendPlain(const char* data, int32_t length);
  int32_t _recvPlain(char* buffer, int32_t length, const ACE_Time_Value* timeout);

  // Command exchange.
  /// Ends the command with exactly one empty line: "a\n\n\n" -> "a\n\n".
  void _prepareCommand(std::string& command);
  bool _extractRecord(std::string& record, bool& end);
  int32_t _parseRecord(const std::string& record);

  /// The bytes that `command` occupies on the wire once prepared (and
  /// padded on an enciphered connection).
  std::size_t _wireLength(const std::string& command) const;
  /// Shuts down the sending side, then closes; the close result.
  int32_t _closeStream();

  /// The wait limits as socket operations take them: none for 0 seconds.
  const ACE_Time_Value* _getTimeout() const;
  const ACE_Time_Value* _getReadTimeout() const;

private:
  tern::CBlowfish cipher_;
  std::string appName_;
  ACE_Time_Value timeout_;
  ACE_Time_Value readTimeout_;
  tern::CSockStream stream_;
  uint16_t port_;
  uint16_t port6_;
  bool encrypt_;
  tern::CRecordBuffer recvBuffer_;
  std::string lastMessage_;
  std::string server_;
  bool retryLogin_;
  int32_t loginFailures_;
  uint64_t recordCount_;
  // A read failure held back behind the whole blocks received before it;
  // it belongs to the connection (see the transport above).
  bool readFailed_;
  int readError_;
};

#endif
