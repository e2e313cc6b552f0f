//===- CHostInfo.cpp - Name resolution into addresses and names -----------===//
#include "standard/CHostInfo.h"

#include "standard/CEndpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>

using tern::CIPAddress;

// Resolves host names into addresses and names, addresses back into names, and service names into
// ports, trying getaddrinfo or getnameinfo first and the hostent calls only when those fail.
// Forward results pass through _fill, which clears addresses, files names through _setName and,
// for getaddrinfo lists, reorders by preference through _reorder. Reverse lookups set only a name,
// unless the gethostbyaddr fallback answers; then _fill replaces the addresses too. The
// constructors call resolve or reverse and ignore their result.
CHostInfo::CHostInfo(CIPAddress address) { reverse(address); }

CHostInfo::CHostInfo(const char* host, int preference) { resolve(host, preference); }

CHostInfo::CHostInfo(const std::string& host, int preference) { resolve(host, preference); }

bool CHostInfo::resolve(const std::string& host, int preference) {
  return resolve(host.c_str(), preference);
}

bool CHostInfo::resolve(const char* host, int preference) {
  char localName[1024];
  std::memset(localName, 0, sizeof localName);
  if (host == nullptr) {
    // One byte short of the buffer, so a truncated name stays terminated.
    if (gethostname(localName, sizeof localName - 1) == -1)
      return false;
    host = localName;
  }

  // A datagram socket type lists each address once.
  addrinfo hints{};
  // AI_CANONNAME asks getaddrinfo for the canonical name, which _fill reads from the first entry
  // of the list.
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* list = nullptr;
  // The list is freed right after _fill copies from it; a failure here has touched nothing, so the
  // fallback starts from the same state.
  if (getaddrinfo(host, nullptr, &hints, &list) == 0) {
    _fill(list, preference);
    freeaddrinfo(list);
    return true;
  }

  // gethostbyname yields IPv4 only, so its order needs no preference.
  const hostent* record = gethostbyname(host);
  if (record == nullptr)
    return false;
  _fill(record);
  return true;
}

bool CHostInfo::reverse(CIPAddress address) {
  const uint8_t* raw = address.raw_addr(); // throws for an unknown type
  // raw_addr has already thrown for any other type, so a type other than 4 here means IPv6.
  const bool v4 = address.type() == 4;

  sockaddr_in v4addr{};
  sockaddr_in6 v6addr{};
  const sockaddr* socketAddress;
  socklen_t length;
  if (v4) {
    v4addr.sin_family = AF_INET;
    std::memcpy(&v4addr.sin_addr, raw, sizeof v4addr.sin_addr);
    socketAddress = reinterpret_cast<const sockaddr*>(&v4addr);
    length = sizeof v4addr;
  } else {
    v6addr.sin6_family = AF_INET6;
    std::memcpy(&v6addr.sin6_addr, raw, sizeof v6addr.sin6_addr);
    socketAddress = reinterpret_cast<const sockaddr*>(&v6addr);
    length = sizeof v6addr;
  }

  char host[1024];
  std::memset(host, 0, sizeof host);
  // With flags 0, getnameinfo gives the numeric text when no name is known; _setName files dotted
  // IPv4 text as the fully qualified name and IPv6 text, which has no dots, as the short name.
  if (getnameinfo(socketAddress, length, host, sizeof host, nullptr, 0, 0) == 0) {
    _setName(host);
    return true;
  }

  // Unlike the getnameinfo path, this fallback replaces addresses with the record's.
  const hostent* record =
      gethostbyaddr(raw, static_cast<socklen_t>(address.raw_len()), v4 ? AF_INET : AF_INET6);
  if (record == nullptr)
    return false;
  _fill(record);
  return true;
}

std::string CHostInfo::shortName() const {
  if (!shortName_.empty())
    return shortName_;
  // Without a '.', find gives npos and the whole name is returned; an empty fqdn_ gives an empty
  // text.
  return fqdn_.substr(0, fqdn_.find('.'));
}

uint16_t CHostInfo::servicePort(const char* service, int protocol, const char* host) {
  if (service == nullptr)
    return 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = protocol;
  uint16_t port = 0;
  addrinfo* list = nullptr;
  // Only the first entry of the list is read; a null host is passed through to getaddrinfo.
  if (getaddrinfo(host, service, &hints, &list) == 0) {
    if (list->ai_addr != nullptr &&
        (list->ai_addrlen == sizeof(sockaddr_in) || list->ai_addrlen == sizeof(sockaddr_in6))) {
      // The port lies at the same offset in both forms.
      port = ntohs(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_port);
    }
    freeaddrinfo(list);
  }
  if (port == 0) {
    // Any protocol but 17 asks for the tcp entry; s_port is in network byte order, hence ntohs.
    const servent* entry = getservbyname(service, protocol == IPPROTO_UDP ? "udp" : "tcp");
    if (entry != nullptr)
      port = ntohs(static_cast<uint16_t>(entry->s_port));
  }
  return port;
}

// Example: h_name "db.example.org" and then alias "db" set both names, the first as fqdn_ and the
// second as shortName_.
void CHostInfo::_setName(const std::string& name) {
  if (name.find('.') != std::string::npos)
    fqdn_ = name;
  else
    shortName_ = name;
  if (fqdn_.empty())
    fqdn_ = shortName_;
}

void CHostInfo::_reorder(int preference) {
  if (preference == 2)
    return;
  // Preference 0 puts IPv4 first; any other value but 2 puts IPv6 first.
  const int32_t preferred = preference == 0 ? 4 : 6;
  // Taking the addresses from the back, the preferred ones go to the front
  // and the others to the back: the preferred keep their order, the others
  // end up reversed.
  std::deque<CIPAddress> ordered;
  for (auto it = addresses.rbegin(); it != addresses.rend(); ++it) {
    if (it->type() == preferred)
      ordered.push_front(*it);
    else
      ordered.push_back(*it);
  }
  addresses.assign(ordered.begin(), ordered.end());
}

void CHostInfo::_fill(const addrinfo* list, int preference) {
  // The names are not cleared, so a name from an earlier lookup stays when this result carries
  // none.
  addresses.clear();
  if (list->ai_canonname != nullptr)
    _setName(list->ai_canonname);
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addr == nullptr)
      continue;
    // The address length tells the family; entries of any other length add nothing.
    if (entry->ai_addrlen == sizeof(sockaddr_in))
      addresses.emplace_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
    else if (entry->ai_addrlen == sizeof(sockaddr_in6))
      addresses.emplace_back(reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
  }
  _reorder(preference);
}

void CHostInfo::_fill(const hostent* record) {
  addresses.clear();
  if (record->h_name != nullptr)
    _setName(record->h_name);
  // The first alias is filed after h_name, so when both hold dots, the alias ends up as fqdn_.
  if (record->h_aliases != nullptr && record->h_aliases[0] != nullptr)
    _setName(record->h_aliases[0]);
  if (record->h_addr_list == nullptr)
    return;
  // Every address takes the record's family; other families add nothing, and this form does no
  // reordering.
  for (char** entry = record->h_addr_list; *entry != nullptr; ++entry) {
    if (record->h_addrtype == AF_INET)
      addresses.emplace_back(*entry, 4);
    else if (record->h_addrtype == AF_INET6)
      addresses.emplace_back(*entry, 16);
  }
}

std::string hostNameOf(const CIPAddress& address) {
  // A fresh object, so the name comes from this lookup alone; reverse still throws for an address
  // of unknown type.
  CHostInfo info;
  if (info.reverse(address))
    return info.fqdn();
  return std::string();
}

std::string hostNameOf(const tern::CEndpoint& endpoint) {
  // The port is appended even when the name is empty.
  return hostNameOf(endpoint.ip_address()) + ":" + std::to_string(endpoint.port());
}
