//===- CHostInfo.h - Name resolution into addresses and names -------------===//
//
// Turns a host name into its IP addresses with its short and fully qualified
// names, an address back into a name, and a service name into its port,
// through the system's resolver (getaddrinfo first, gethostbyname and
// gethostbyaddr as fallbacks). Nothing here throws of its own: failures are
// a false result, an empty text or port 0.
//
// The resolving operations take a preference for the order of `addresses`:
//   0      IPv4 addresses first
//   2      the resolver's order, unchanged
//   other  IPv6 addresses first (1 by convention)
// The preferred addresses keep the resolver's order; the others follow in
// the reverse of it. Resolver order IPv6 a, IPv4 b, IPv6 c, IPv4 d gives
// b, d, c, a under preference 0 and a, c, d, b under preference 1.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CHOSTINFO_H
#define FOUNDRY_STANDARD_CHOSTINFO_H

#include "standard/CIPAddress.h"

#include <cstdint>
#include <string>
#include <vector>

struct addrinfo;
struct hostent;

namespace tern {
class CEndpoint;
} // namespace tern

class CHostInfo {
public:
  /// No addresses, no names.
  CHostInfo() = default;
  /// reverse(address); a failed lookup leaves the object empty.
  explicit CHostInfo(tern::CIPAddress address);
  /// resolve(host, preference); a name that does not resolve leaves the
  /// object without addresses.
  CHostInfo(const char* host, int preference);
  CHostInfo(const std::string& host, int preference);

  /// Forward resolution; a null host means this computer's own name. False,
  /// with nothing changed, when neither getaddrinfo nor gethostbyname knows
  /// the name.
  bool resolve(const char* host, int preference);
  bool resolve(const std::string& host, int preference);

  /// Reverse resolution: sets a name, leaves `addresses` as it is, unless
  /// only the gethostbyaddr fallback answers. The system's resolver gives
  /// the numeric text of an address it knows no name for, and that text then
  /// counts as the name. Throws for an address of unknown type.
  bool reverse(tern::CIPAddress address);

  /// The short name; without one, the fully qualified name up to its first
  /// '.' ("db.example.org" gives "db").
  std::string shortName() const;
  std::string fqdn() const { return fqdn_; }

  /// The port (host byte order) of `service` for protocol 17 (UDP) or any
  /// other (TCP) at `host`; 0 when unknown.
  static uint16_t servicePort(const char* service, int protocol, const char* host);

  /// The resolved addresses, in the preference's order.
  std::vector<tern::CIPAddress> addresses;

protected:
  /// A name with a '.' is the fully qualified name, any other the short
  /// name; a still empty fully qualified name takes the short name.
  void _setName(const std::string& name);
  /// Puts the preferred type first (see the file comment).
  void _reorder(int preference);

private:
  void _fill(const addrinfo* list, int preference);
  void _fill(const hostent* record);

  std::string shortName_;
  std::string fqdn_;
};

/// The fully qualified name of `address` by reverse resolution, or "" when
/// the lookup fails.
std::string hostNameOf(const tern::CIPAddress& address);
/// hostNameOf(the endpoint's address) + ":" + port: "localhost:53", or
/// ":53" when the reverse lookup fails.
std::string hostNameOf(const tern::CEndpoint& endpoint);

namespace tern {
using ::CHostInfo;
using ::hostNameOf;
} // namespace tern

#endif
