//===- CSockStream.cpp - TCP stream with a send that waits out a full buffer ===//
#include "standard/CSockStream.h"

#include "standard/CErrorType.h"
#include "standard/CThrowSite.h"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/socket.h>

namespace tern {

ssize_t CSockStream::send_blocked(const void* buffer, size_t length, int flags,
                                  const ACE_Time_Value& wait) const {
  const int sendFlags = flags | MSG_NOSIGNAL;
  ssize_t sent = send(buffer, length, sendFlags);
  if (sent >= 0)
    return sent;
  if (!CErrorType::isTimeout(errno))
    return -1;
  if (get_handle() == ACE_INVALID_HANDLE) {
    TERN_THROW_SITE("standard", "CSockStream::send_blocked")
        .message("Cannot transmit buffer.")
        .reason("Invalid handle.")
        .raise();
  }
  if (_waitWritable(get_handle(), wait) < 0)
    return -1;
  // Writable or not, the second attempt is the last one.
  return send(buffer, length, sendFlags);
}

int CSockStream::_waitWritable(ACE_HANDLE handle, const ACE_Time_Value& wait) {
  if (handle == ACE_INVALID_HANDLE) {
    errno = EBADF;
    return -1;
  }
  // poll rather than select: a descriptor above FD_SETSIZE would overrun an
  // fd_set, and the wait is the same.
  pollfd entry{};
  entry.fd = handle;
  entry.events = POLLOUT;
  const ACE_UINT64 ms = wait.get_msec();
  const int timeout = ms > static_cast<ACE_UINT64>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
  const int ready = ::poll(&entry, 1, timeout);
  if (ready < 0)
    return -1;
  return ready > 0 ? 1 : 0;
}

} // namespace tern
