//===- CPortReply.h - The console port named by a port-query reply --------===//
//
// A server answers the "config_port" datagram with its console's TCP port in
// decimal, optionally followed by a comma and "clear" when the console
// connection is not enciphered; anything after a second comma is ignored:
//
//   "4000"               port 4000, enciphered
//   "4000,clear,x"       port 4000, clear
//   "4000, clear"        port 4000, enciphered ("clear" must stand alone)
//   " 70000abc"          port 4464 (the number's low 16 bits)
//   "clear", ""          port 0 (which the caller refuses)
//
// The number is read the way the C library's atoi reads it: leading white
// space, an optional sign, then digits up to the first other character.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CPORTREPLY_H
#define FOUNDRY_RCONSOLE_BASE_CPORTREPLY_H

#include <cstdint>
#include <string>

namespace tern {

class CPortReply {
public:
  /// Reads a reply text (taken up to its first zero byte).
  explicit CPortReply(const char* text);

  /// The console's TCP port; 0 when the reply named none.
  uint16_t port() const { return port_; }
  /// True when the reply's second field is exactly "clear".
  bool clear() const { return clear_; }

  /// atoi's reading of `text`, cut to its low 16 bits. Digits beyond the
  /// range of int wrap modulo 2^32 instead of being undefined.
  static uint16_t portNumber(const std::string& text);

private:
  uint16_t port_ = 0;
  bool clear_ = false;
};

} // namespace tern

#endif
