//===- CSockStream.h - TCP stream with a send that waits out a full buffer -===//
//
// ACE's stream socket plus one operation: send_blocked, which survives a full
// send buffer by waiting (180 seconds by default) for the socket to become
// writable and then sending once more. Everything else - connecting through
// ACE_SOCK_Connector, timed receives, closing - is ACE's stream interface.
//
// Destroying the object does not close the socket; its owner calls close().
// Every send passes MSG_NOSIGNAL, so a peer that has gone gives -1 with EPIPE
// instead of ending the process with SIGPIPE.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CSOCKSTREAM_H
#define FOUNDRY_STANDARD_CSOCKSTREAM_H

#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <cstddef>
#include <sys/types.h>

namespace tern {

class CSockStream : public ACE_SOCK_Stream {
public:
  /// How long send_blocked waits for writability before its last attempt.
  static constexpr time_t kSendWaitSeconds = 180;

  /// A stream with no handle.
  CSockStream() = default;
  /// A stream on an open socket handle.
  explicit CSockStream(ACE_HANDLE handle) : ACE_SOCK_Stream(handle) {}

  /// Sends the buffer once. When that fails because the socket would block
  /// or timed out, waits up to `wait` for writability and sends exactly once
  /// more, giving that attempt's result whether the wait ended by
  /// writability or by time. A count of 0 or more is returned as is (a short
  /// count is not completed); any other failure gives -1 with errno set.
  /// Throws "Cannot transmit buffer." (reason "Invalid handle.") when the
  /// first attempt would block and the stream has no handle.
  ssize_t send_blocked(const void* buffer, size_t length, int flags,
                       const ACE_Time_Value& wait = ACE_Time_Value(kSendWaitSeconds)) const;

  /// Waits up to `wait` until `handle` can take data: 1 when it can, 0 when
  /// the time ran out, -1 on failure (errno set; EBADF for no handle).
  static int _waitWritable(ACE_HANDLE handle, const ACE_Time_Value& wait);
};

} // namespace tern

#endif
