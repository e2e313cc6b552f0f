//===- CSockDgram.cpp - UDP socket that maps peers to its own family ------===//
#include "standard/CSockDgram.h"

#include "standard/CErrorType.h"
#include "standard/CThrowSite.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tern {

int CSockDgram::open(const CEndpoint& local, int protocol, bool reuseAddress) {
  family_ = local.protocol_family();
  if (ACE_SOCK::open(SOCK_DGRAM, family_, protocol, reuseAddress ? 1 : 0) == -1)
    return -1;
  const int ipv6Only = ipv6Only_ ? 1 : 0;
  if (family_ == AF_INET6) {
    int value = ipv6Only;
    if (set_option(IPPROTO_IPV6, IPV6_V6ONLY, &value, sizeof value) == -1)
      return -1;
  }
  // ACE sets IPV6_V6ONLY again from its own argument, so it gets the same
  // choice. It closes the socket when binding fails.
  return shared_open(local, family_, ipv6Only);
}

CEndpoint CSockDgram::open(uint16_t port) {
  CEndpoint local;
  local.ip_address(CIPAddress(6));
  local.port(port);
  if (open(local, IPPROTO_UDP, false) < 0) {
    // A socket left open by a failed option must not leak into the retry.
    if (get_handle() != ACE_INVALID_HANDLE)
      ACE_SOCK_Dgram::close();
    local.ip_address(CIPAddress(4));
    if (open(local, IPPROTO_UDP, false) < 0) {
      const int error = errno;
      if (get_handle() != ACE_INVALID_HANDLE)
        ACE_SOCK_Dgram::close();
      TERN_THROW_SITE("standard", "CSockDgram::open")
          .message("Failed to open a datagram socket.")
          .code(error)
          .raise();
    }
  }
  return local;
}

namespace {

// Receives into a scratch endpoint of full size: the caller's may hold the
// shorter IPv4 form, and is not to be touched by a failed receive.
template <class Receive>
ssize_t receiveMapped(const CSockDgram& socket, CEndpoint& sender, Receive receive) {
  CEndpoint from;
  const ssize_t received = receive(from);
  if (received >= 0) {
    socket._mapPeer(from);
    sender = from;
  }
  return received;
}

// A copy of the caller's destination in the socket's family; the caller's
// own endpoint is never changed.
CEndpoint mappedFor(const CSockDgram& socket, const CEndpoint& peer) {
  CEndpoint mapped(peer);
  socket._mapPeer(mapped);
  return mapped;
}

} // namespace

ssize_t CSockDgram::recv(void* buffer, size_t length, CEndpoint& sender, int flags) const {
  return receiveMapped(*this, sender, [&](CEndpoint& from) {
    return ACE_SOCK_Dgram::recv(buffer, length, from, flags);
  });
}

ssize_t CSockDgram::recv(void* buffer, size_t length, CEndpoint& sender, int flags,
                         const ACE_Time_Value* timeout) const {
  return receiveMapped(*this, sender, [&](CEndpoint& from) {
    return ACE_SOCK_Dgram::recv(buffer, length, from, flags, timeout);
  });
}

ssize_t CSockDgram::recv(iovec* vector, CEndpoint& sender, int flags,
                         const ACE_Time_Value* timeout) const {
  return receiveMapped(*this, sender, [&](CEndpoint& from) {
    const ssize_t received = ACE_SOCK_Dgram::recv(vector, from, flags, timeout);
    if (received != 0)
      return received;
    // ACE sizes the buffer by the bytes pending, and an empty datagram has
    // none: it returns 0 without reading it, so neither the sender nor the
    // datagram is taken. Take both here; the wait is over, so do not block.
    vector->iov_base = nullptr;
    vector->iov_len = 0;
    char none;
    return ACE_SOCK_Dgram::recv(&none, 0, from, flags | MSG_DONTWAIT);
  });
}

ssize_t CSockDgram::recv(iovec vectors[], int count, CEndpoint& sender, int flags) const {
  return receiveMapped(*this, sender, [&](CEndpoint& from) {
    return ACE_SOCK_Dgram::recv(vectors, count, from, flags);
  });
}

ssize_t CSockDgram::send(const void* buffer, size_t length, const CEndpoint& destination,
                         int flags) const {
  const CEndpoint to = mappedFor(*this, destination);
  return ACE_SOCK_Dgram::send(buffer, length, to, flags | MSG_NOSIGNAL);
}

ssize_t CSockDgram::send(const void* buffer, size_t length, const CEndpoint& destination, int flags,
                         const ACE_Time_Value* timeout) const {
  const CEndpoint to = mappedFor(*this, destination);
  return ACE_SOCK_Dgram::send(buffer, length, to, flags | MSG_NOSIGNAL, timeout);
}

ssize_t CSockDgram::send_blocked(const void* buffer, size_t length, const CEndpoint& destination,
                                 int flags, const ACE_Time_Value& wait) const {
  const CEndpoint to = mappedFor(*this, destination);
  const int sendFlags = flags | MSG_NOSIGNAL;
  const ssize_t sent = ACE_SOCK_Dgram::send(buffer, length, to, sendFlags);
  if (sent >= 0)
    return sent;
  if (!CErrorType::isTimeout(errno))
    return -1;
  // No handle fails the wait, and with it the send.
  if (CSockStream::_waitWritable(get_handle(), wait) < 0)
    return -1;
  return ACE_SOCK_Dgram::send(buffer, length, to, sendFlags);
}

int CSockDgram::get_local_addr(CEndpoint& local) const {
  // getsockname writes no more than the length it is given, and ACE gives
  // the endpoint's current one: an IPv6 address in the 16-byte IPv4 form
  // would come back cut short. Ask with room for either family.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(get_handle(), reinterpret_cast<sockaddr*>(&address), &length) == -1)
    return -1;
  // A handle set from elsewhere may be of another family; an endpoint holds none.
  if (address.ss_family != AF_INET && address.ss_family != AF_INET6) {
    errno = EAFNOSUPPORT;
    return -1;
  }
  local = CEndpoint(reinterpret_cast<const sockaddr*>(&address));
  return 0;
}

void CSockDgram::_mapPeer(CEndpoint& peer) const {
  int32_t type;
  if (family_ == AF_INET)
    type = 4;
  else if (family_ == AF_INET6)
    type = 6;
  else
    return;
  CIPAddress address = peer.ip_address();
  // A peer already of the socket's family is left whole: setting its
  // address anew would drop an IPv6 scope id, which a link-local peer needs.
  if (address.type() == type)
    return;
  address.mapTo(type);
  peer.ip_address(address);
}

} // namespace tern
