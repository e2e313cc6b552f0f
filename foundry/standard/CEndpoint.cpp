//===- CEndpoint.cpp - An IP address and port, readable from text ---------===//
#include "standard/CEndpoint.h"

#include "standard/CException.h"
#include "standard/CHostInfo.h"
#include "standard/CMessage.h"
#include "standard/CThrowSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tern {

namespace {

// The two lengths ACE_INET_Addr reports for its stored forms; every family check below goes by
// this length, not by the sa_family field.
constexpr int kV4Size = static_cast<int>(sizeof(sockaddr_in));
constexpr int kV6Size = static_cast<int>(sizeof(sockaddr_in6));

} // namespace

CEndpoint::CEndpoint() : cache_(255) {}

CEndpoint::CEndpoint(const CEndpoint& other)
    : ACE_INET_Addr(other), CObject(other), cache_(other.cache_) {}

CEndpoint::CEndpoint(const ACE_INET_Addr& address) : cache_(255) { ACE_INET_Addr::set(address); }

CEndpoint::CEndpoint(const sockaddr* address) : cache_(255) {
  if (address != nullptr && address->sa_family == AF_INET) {
    ACE_INET_Addr::set(reinterpret_cast<const sockaddr_in*>(address), kV4Size);
  } else if (address != nullptr && address->sa_family == AF_INET6) {
    // The 28-byte form is passed through a sockaddr_in pointer because that is the type ACE's set
    // takes; the length kV6Size makes it copy the whole IPv6 form.
    ACE_INET_Addr::set(reinterpret_cast<const sockaddr_in*>(address), kV6Size);
  } else {
    TERN_THROW_SITE("standard", "CEndpoint::CEndpoint")
        .message("Cannot construct endpoint.")
        .reason("Unknown protocol family.")
        .raise();
  }
}

CEndpoint::CEndpoint(const CIPAddress& address, uint16_t port) : cache_(255) {
  ip_address(address);
  this->port(port);
}

CEndpoint::CEndpoint(const char* text) : cache_(255) { set(text != nullptr ? text : ""); }

CEndpoint::CEndpoint(std::string text) : cache_(255) { set(std::move(text)); }

CEndpoint::~CEndpoint() = default;

CEndpoint& CEndpoint::operator=(const CEndpoint& other) {
  if (this != &other) {
    ACE_INET_Addr::operator=(other);
    cache_ = other.cache_;
  }
  return *this;
}

CEndpoint& CEndpoint::operator=(const char* text) {
  set(text != nullptr ? text : "");
  return *this;
}

CEndpoint& CEndpoint::operator=(const std::string& text) {
  set(text);
  return *this;
}

bool CEndpoint::fromString(const std::string& text) {
  set(text);
  return true;
}

// The type decides the brackets, so an IPv6 address with its own colons stays readable: port 53 on
// ::1 gives "[::1]:53".
std::string CEndpoint::string() const {
  const CIPAddress& address = ip_address();
  const std::string port = std::to_string(this->port());
  if (address.type() == 4)
    return address.string() + ":" + port;
  return "[" + address.string() + "]:" + port;
}

CEndpoint::TextParts CEndpoint::splitText(const std::string& text) {
  // npos for a missing character lies beyond every position, as the grammar
  // wants.
  const std::size_t colon = text.find(':');
  const std::size_t dot = text.find('.');
  TextParts parts;

  // The first colon comes before any dot, or there is a colon and no dot. For "[2001:db8::1]:8080"
  // the bracket lies at 12, the host is substr(1, 11) = "2001:db8::1", and 14 < 18 leaves port
  // "8080". For "host:8080" there is one colon, so the host is "host" and the port is "8080".
  if (colon < dot) {
    const std::size_t bracket = text.find(']');
    if (bracket == std::string::npos) {
      if (colon == text.rfind(':')) {
        parts.host = text.substr(0, colon);
        parts.port = text.substr(colon + 1);
      } else {
        parts.host = text; // a bare IPv6 address
      }
    } else {
      // The character after the first one up to the bracket; the one
      // character after the bracket is skipped whatever it is.
      parts.host = text.substr(1, bracket - 1);
      if (bracket + 2 < text.size())
        parts.port = text.substr(bracket + 2);
    }
    return parts;
  }

  parts.host = text.substr(0, colon);
  if (colon != std::string::npos && colon + 1 < text.size()) {
    parts.port = text.substr(colon + 1);
    parts.port = parts.port.substr(0, parts.port.find(':'));
  } else {
    parts.port = "0";
  }
  std::string& host = parts.host;
  const std::size_t first = host.find_first_not_of('[');
  host.erase(0, first == std::string::npos ? host.size() : first);
  const std::size_t last = host.find_last_not_of(']');
  host.erase(last == std::string::npos ? 0 : last + 1);
  return parts;
}

void CEndpoint::set(std::string text) {
  // The empty text is the only one the grammar refuses by itself; every
  // other failure is a host that is neither an address nor a known name.
  if (text.empty()) {
    TERN_THROW_SITE("standard", "CEndpoint::set")
        .message("Cannot create endpoint.")
        .reason("Text '%1' is not a valid ip address or host name.", text)
        .raise();
  }
  const TextParts parts = splitText(text);
  const std::string& host = parts.host;

  // A literal is tried first; a CException from CIPAddress marks the host as a name, and only then
  // is the resolver asked.
  CIPAddress address(255);
  bool literal = true;
  try {
    address = CIPAddress(host);
  } catch (const CException&) {
    literal = false;
  }
  if (!literal) {
    CHostInfo info;
    if (!info.resolve(host, 2) || info.addresses.empty()) {
      TERN_THROW_SITE("standard", "CEndpoint::set")
          .message("Failed to resolve host name '%1'.", text)
          .reason("Name does not resolve.")
          .raise();
    }
    // Of several resolved addresses, only the first one in the resolver's order is used.
    address = info.addresses.front();
  }
  ip_address(address);
  // atoi's int is masked, not range-checked, so ":-1" gives -1 & 0xFFFF = 65535.
  port(static_cast<uint16_t>(std::atoi(parts.port.c_str()) & 0xFFFF));
}

int CEndpoint::protocol_family() const {
  switch (get_size()) {
  case kV4Size:
    return AF_INET;
  case kV6Size:
    return AF_INET6;
  default:
    TERN_THROW_SITE("standard", "CEndpoint::protocol_family")
        .message("Cannot resolve protocol family.")
        .reason("Unknown protocol family.")
        .raise();
  }
}

const CIPAddress& CEndpoint::ip_address() const {
  // cache_ is overwritten on every call, so a reference kept from an earlier call shows the latest
  // read; a caller that must keep an address copies it.
  const void* raw = get_addr();
  switch (get_size()) {
  case kV4Size:
    cache_ = CIPAddress(static_cast<const sockaddr_in*>(raw)->sin_addr);
    return cache_;
  case kV6Size:
    cache_ = CIPAddress(static_cast<const sockaddr_in6*>(raw)->sin6_addr);
    return cache_;
  default:
    TERN_THROW_SITE("standard", "CEndpoint::ip_address")
        .message("Cannot resolve endpoint ip address.")
        .reason("Unknown protocol family.")
        .raise();
  }
}

void CEndpoint::ip_address(const CIPAddress& address) {
  // The port is read before the new form replaces the whole socket address. The zero-initialised
  // structs leave the flow label and scope id at 0.
  const uint16_t netPort = net_port();
  if (address.type() == 4) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = netPort;
    std::memcpy(&v4.sin_addr, address.raw_addr(), sizeof v4.sin_addr);
    ACE_INET_Addr::set(&v4, kV4Size);
  } else if (address.type() == 6) {
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = netPort;
    std::memcpy(&v6.sin6_addr, address.raw_addr(), sizeof v6.sin6_addr);
    ACE_INET_Addr::set(reinterpret_cast<const sockaddr_in*>(&v6), kV6Size);
  } else {
    TERN_THROW_SITE("standard", "CEndpoint::ip_address")
        .message("Cannot set endpoint address.")
        .reason("Unknown ip address type.")
        .raise();
  }
}

// The port lies at the same offset in both forms, so it is read and written
// even when the family field has been zeroed.
uint16_t CEndpoint::net_port() const {
  return static_cast<const sockaddr_in*>(get_addr())->sin_port;
}

void CEndpoint::net_port(uint16_t port) { static_cast<sockaddr_in*>(get_addr())->sin_port = port; }

// Port 53 lies in the socket address as the bytes 0x00 0x35; ntohs turns them into 53 on any host.
uint16_t CEndpoint::port() const { return ntohs(net_port()); }

void CEndpoint::port(uint16_t port) { net_port(htons(port)); }

uint32_t CEndpoint::flow_info() const {
  if (get_size() != kV6Size)
    return 0;
  return ntohl(static_cast<const sockaddr_in6*>(get_addr())->sin6_flowinfo);
}

void CEndpoint::flow_info(uint32_t flow) {
  if (get_size() == kV6Size)
    static_cast<sockaddr_in6*>(get_addr())->sin6_flowinfo = htonl(flow);
}

// The scope id is an interface index, which the system keeps in host byte
// order; storing it converted would name another interface.
uint32_t CEndpoint::scope_id() const {
  if (get_size() != kV6Size)
    return 0;
  return static_cast<const sockaddr_in6*>(get_addr())->sin6_scope_id;
}

void CEndpoint::scope_id(uint32_t scope) {
  if (get_size() == kV6Size)
    static_cast<sockaddr_in6*>(get_addr())->sin6_scope_id = scope;
}

void CEndpoint::set_type(int type) {
  // Only the bytes are zeroed, and the length stays 16 or 28, so protocol_family and ip_address
  // still answer by length.
  if (type == 255) {
    std::memset(get_addr(), 0, static_cast<std::size_t>(get_size()));
    return;
  }
  // Any type but 4 and 6 is refused there, before anything changes.
  ip_address(CIPAddress(static_cast<int32_t>(type)));
  // ip_address kept the old port, so the port is cleared afterwards.
  port(0);
}

void CEndpoint::set_inaddr_any() {
  // The address is copied out of the cache, changed, and written back; ip_address carries the
  // current port over.
  CIPAddress address = ip_address();
  address.set_inaddr_any();
  ip_address(address);
}

void CEndpoint::setLoopback() {
  CIPAddress address = ip_address();
  address.setLoopback();
  ip_address(address);
}

int CEndpoint::addr_size() const { return get_size(); }

sockaddr* CEndpoint::sock_addr() const { return static_cast<sockaddr*>(get_addr()); }

// Each side's ip_address returns its own object's cache, so both references stay valid for the
// comparison.
bool CEndpoint::operator==(const CEndpoint& other) const {
  return ip_address() == other.ip_address() && port() == other.port() &&
         scope_id() == other.scope_id();
}

bool CEndpoint::operator!=(const CEndpoint& other) const { return !(*this == other); }

bool CEndpoint::operator<(const CEndpoint& other) const {
  const CIPAddress& mine = ip_address();
  const CIPAddress& theirs = other.ip_address();
  if (mine < theirs)
    return true;
  if (mine > theirs)
    return false;
  if (port() != other.port())
    return port() < other.port();
  return scope_id() < other.scope_id();
}

bool CEndpoint::operator>(const CEndpoint& other) const { return other < *this; }

// Built from < and ==, so it may read both addresses twice.
bool CEndpoint::operator<=(const CEndpoint& other) const { return *this < other || *this == other; }

bool CEndpoint::operator>=(const CEndpoint& other) const { return *this > other || *this == other; }

CMessage& operator<<(CMessage& message, const CEndpoint& endpoint) {
  return message << endpoint.string();
}

} // namespace tern
