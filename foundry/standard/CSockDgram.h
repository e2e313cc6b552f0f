//===- CSockDgram.h - UDP socket that maps peers to its own family --------===//
//
// ACE's datagram socket that remembers the address family it was opened
// with and maps every peer endpoint to that family in both directions: an
// IPv6 socket reports an IPv4 sender 192.0.2.1 as ::ffff:192.0.2.1 (same
// port) and sends to an IPv4 endpoint through its IPv4-mapped form; an IPv4
// socket turns ::ffff:a.b.c.d back into a.b.c.d. The caller's destination is
// never changed; a sender endpoint is written only by a receive that
// succeeds.
//
// IPv6 sockets are opened dual-stack unless setIPv6Only(true) was called.
// Copies name the same socket; destroying one does not close it, close()
// does. Every send passes MSG_NOSIGNAL.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CSOCKDGRAM_H
#define FOUNDRY_STANDARD_CSOCKDGRAM_H

#include "standard/CEndpoint.h"
#include "standard/CSockStream.h"

#include <ace/SOCK_Dgram.h>
#include <ace/Time_Value.h>

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <sys/uio.h>

namespace tern {

class CSockDgram : public ACE_SOCK_Dgram {
public:
  /// No handle, family 0, dual-stack.
  CSockDgram() = default;

  /// The IPv6-only choice for later open() calls; false means dual-stack.
  void setIPv6Only(bool ipv6Only) { ipv6Only_ = ipv6Only; }

  /// Opens a socket of the endpoint's family and binds it there. The family
  /// is remembered even when opening fails. 0 on success, -1 on failure.
  int open(const CEndpoint& local, int protocol, bool reuseAddress);
  /// Binds UDP on [::]:port, or on 0.0.0.0:port when that fails, and gives
  /// the endpoint bound (port as given). Throws "Failed to open a datagram
  /// socket." with the system's error when both fail.
  CEndpoint open(uint16_t port);

  /// recvfrom; the sender is written, mapped, only on success.
  ssize_t recv(void* buffer, size_t length, CEndpoint& sender, int flags) const;
  /// Waits up to `timeout` (null: without limit) for a datagram first; -1
  /// with errno ETIME when the time runs out.
  ssize_t recv(void* buffer, size_t length, CEndpoint& sender, int flags,
               const ACE_Time_Value* timeout) const;
  /// Like the timed receive, into a buffer of the pending datagram's size
  /// that the call allocates in `vector` (new[]); the caller delete[]s it.
  /// An empty datagram gives 0 with a null buffer, and its sender.
  ssize_t recv(iovec* vector, CEndpoint& sender, int flags, const ACE_Time_Value* timeout) const;
  /// A scattering receive into `count` buffers.
  ssize_t recv(iovec vectors[], int count, CEndpoint& sender, int flags) const;

  /// sendto the destination mapped to the socket's family. Throws, sending
  /// nothing, when an IPv4 socket is given an IPv6 address that is not
  /// IPv4-mapped ("Cannot map address %1 to ipv4.").
  ssize_t send(const void* buffer, size_t length, const CEndpoint& destination, int flags) const;
  /// Waits up to `timeout` for writability first.
  ssize_t send(const void* buffer, size_t length, const CEndpoint& destination, int flags,
               const ACE_Time_Value* timeout) const;
  /// Sends once; when that would block or timed out, waits up to `wait`
  /// for writability and sends exactly once more, giving that result.
  ssize_t
  send_blocked(const void* buffer, size_t length, const CEndpoint& destination, int flags,
               const ACE_Time_Value& wait = ACE_Time_Value(CSockStream::kSendWaitSeconds)) const;

  /// The address the socket is bound to (getsockname), whatever the form
  /// `local` held before. 0 on success; -1 (also for a handle of another
  /// family than IPv4 and IPv6) leaves `local` unchanged.
  int get_local_addr(CEndpoint& local) const;

  /// AF_INET or AF_INET6 after open(), 0 before.
  int32_t family() const { return family_; }
  bool ipv6Only() const { return ipv6Only_; }

  /// Brings `peer` into the socket's family in place; nothing changes for a
  /// socket never opened or a peer already of that family.
  void _mapPeer(CEndpoint& peer) const;

private:
  int32_t family_ = 0;
  bool ipv6Only_ = false;
};

} // namespace tern

#endif
