//===- CEndpoint.h - An IP address and port, readable from text -----------===//
//
// The library's socket address: an ACE_INET_Addr (the IPv4 form of 16 bytes
// or the IPv6 form of 28) with the object interface of CObject and a cached
// CIPAddress. It is built from endpoint text with name resolution, from a
// socket address, or from an address and a port, and renders itself as
// "192.0.2.1:53" or "[::1]:53" (the port always written, 0 included).
//
// The endpoint text grammar of set() is the one the command line's "server"
// and "direct" options take:
//
//   192.0.2.1            192.0.2.1, port 0
//   192.0.2.1:8080       port 8080 (192.0.2.1:80:90 gives port 80)
//   [2001:db8::1]:8080   2001:db8::1, port 8080
//   2001:db8::1          a bare IPv6 address, port 0
//   [192.0.2.1]:80       the brackets are trimmed: 192.0.2.1, port 80
//   host:8080            resolves "host" (in the resolver's order), port 8080
//
// Surprises that callers rely on: the port is C's atoi of its text cut to 16
// bits (":70000" gives 4464, ":abc" gives 0), so a caller that must refuse
// such a port reads the port text that splitText() gives with a validating
// conversion before it calls set(); after a ']' the next character
// is skipped whatever it is ("[2001:db8::1]80" gives port 0); a text without
// a dot and with two or more colons is taken whole as the host ("host:80:90"
// is looked up as a name).
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CENDPOINT_H
#define FOUNDRY_STANDARD_CENDPOINT_H

#include "standard/CIPAddress.h"
#include "standard/CObject.h"

#include <ace/INET_Addr.h>

#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace tern {

class CMessage;

class CEndpoint : public ACE_INET_Addr, public CObject {
public:
  /// ACE's default: [::]:0 (the IPv6 form) where the system has IPv6,
  /// 0.0.0.0:0 otherwise.
  CEndpoint();
  CEndpoint(const CEndpoint& other);
  /// Takes that socket address: family, length and address bytes.
  explicit CEndpoint(const ACE_INET_Addr& address);
  /// An AF_INET address (16 bytes taken) or AF_INET6 (28 bytes); any other
  /// family throws "Cannot construct endpoint.".
  explicit CEndpoint(const sockaddr* address);
  /// The address with the port (host byte order).
  CEndpoint(const CIPAddress& address, uint16_t port);
  /// set(text).
  explicit CEndpoint(const char* text);
  explicit CEndpoint(std::string text);
  ~CEndpoint() override;

  CEndpoint& operator=(const CEndpoint& other);
  /// set(text); gives the endpoint back.
  CEndpoint& operator=(const char* text);
  CEndpoint& operator=(const std::string& text);

  /// set(text) and true; failures are thrown, never returned.
  bool fromString(const std::string& text) override;
  /// "192.0.2.1:53" for IPv4, "[::1]:53" for IPv6.
  std::string string() const override;

  /// The two texts that set() reads from endpoint text: the host (brackets
  /// removed) and the port text, exactly as the grammar above cuts them.
  /// Never throws and resolves nothing. A port text is "" or "0" where no
  /// port is written, and only the first port field counts:
  ///
  ///   192.0.2.1          host "192.0.2.1", port "0"
  ///   192.0.2.1:80:90    host "192.0.2.1", port "80"
  ///   [2001:db8::1]:80   host "2001:db8::1", port "80"
  ///   2001:db8::1        host "2001:db8::1", port ""
  ///   host:80:90         host "host:80:90", port ""
  struct TextParts {
    std::string host;
    std::string port;
  };
  static TextParts splitText(const std::string& text);

  /// Reads endpoint text (grammar above) and resolves a host part that is
  /// not a literal address. Throws "Cannot create endpoint." for the empty
  /// text and "Failed to resolve host name '%1'." (the whole text) when the
  /// name gives no address; a failed set leaves the endpoint unchanged.
  void set(std::string text);

  /// AF_INET for the 16-byte form, AF_INET6 for the 28-byte form; any other
  /// length throws.
  int protocol_family() const;

  /// The address, read afresh from the socket address on every call into
  /// the cache that is returned. Any other length than 16 or 28 throws.
  const CIPAddress& ip_address() const;
  /// Installs a new socket address of the address's type with the current
  /// port; an IPv6 flow label and scope id become 0. An address of neither
  /// type 4 nor 6 throws "Cannot set endpoint address.".
  void ip_address(const CIPAddress& address);

  /// The port in host byte order.
  uint16_t port() const;
  void port(uint16_t port);
  /// The port as it lies in the socket address (network byte order).
  uint16_t net_port() const;
  void net_port(uint16_t port);

  /// IPv6 only: the flow label in host byte order (kept in network order).
  /// An IPv4 endpoint reads 0 and ignores the setting.
  uint32_t flow_info() const;
  void flow_info(uint32_t flow);
  /// IPv6 only: the scope (interface) id. An IPv4 endpoint reads 0 and
  /// ignores the setting.
  uint32_t scope_id() const;
  void scope_id(uint32_t scope);

  /// 255: the socket address is zeroed over its current length, family
  /// included. 4 or 6: the zero address of that type with port 0. Any other
  /// type throws as the setting ip_address does.
  void set_type(int type);
  /// 0.0.0.0 or :: of the current type; the port stays.
  void set_inaddr_any();
  /// 127.0.0.1 or ::1 of the current type; the port stays.
  void setLoopback();

  /// The socket address length: 16 or 28.
  int addr_size() const;
  /// The socket address itself, for the system's socket calls.
  sockaddr* sock_addr() const;

  /// By address (CIPAddress order: any IPv6 above any IPv4), then port, then
  /// scope id. The flow label takes no part.
  bool operator==(const CEndpoint& other) const;
  bool operator!=(const CEndpoint& other) const;
  bool operator<(const CEndpoint& other) const;
  bool operator>(const CEndpoint& other) const;
  bool operator<=(const CEndpoint& other) const;
  bool operator>=(const CEndpoint& other) const;

private:
  mutable CIPAddress cache_;
};

/// Appends the endpoint's string() as a text argument.
CMessage& operator<<(CMessage& message, const CEndpoint& endpoint);

} // namespace tern

#endif
