//===- CDescriptorBuf.h - A stream buffer over a file descriptor ----------===//
//
// The tool's standard streams and its command file read and write through
// this buffer rather than through the C++ library's file buffers, which turn
// a failed read(2) into an end of input and forget the errno of a failed
// write(2) by the time anybody asks. Here the first failure is kept, so that
// "the disk is full" or "that is a directory" reaches the user as the reason:
//
//   CDescriptorBuf buf(1);
//   std::ostream out(&buf);
//   out << "x" << std::flush;             // write(2) fails with ENOSPC
//   CDescriptorBuf::errorOf(out);         // ENOSPC; out.bad() is true
//
// After a failure the buffer neither reads nor writes again. Interrupted
// calls are repeated, and a descriptor that is non-blocking is waited for
// (poll) when it is not ready: only a real error is a failure. A signal that
// interrupts the wait sends the buffer back to its read or write, so that a
// terminal stops a job in the background there as it would at a blocking
// read or write.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CDESCRIPTORBUF_H
#define APPS_UTIL_DHCPRC_CDESCRIPTORBUF_H

#include <ios>
#include <streambuf>
#include <string>
#include <vector>

class CDescriptorBuf : public std::streambuf {
public:
  /// Over `fd`, which stays open when the buffer dies; -1 for none yet.
  explicit CDescriptorBuf(int fd = -1);
  /// Writes what is buffered; closes a descriptor that open() opened.
  ~CDescriptorBuf() override;

  CDescriptorBuf(const CDescriptorBuf&) = delete;
  CDescriptorBuf& operator=(const CDescriptorBuf&) = delete;

  /// Opens `path` for reading. A directory is refused here (errno EISDIR)
  /// rather than at its first read. False with errno set on failure.
  bool open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  void close();

  /// The errno of the first failed read or write; 0 while none failed.
  int error() const { return error_; }
  /// Marks the buffer as failed, e.g. for a descriptor that was never open.
  void fail(int code) { error_ = code; }

  /// The error of `stream`'s buffer when it is a CDescriptorBuf, else 0.
  static int errorOf(const std::ios& stream);

  /// Overwrites the bytes read from the descriptor that were already taken
  /// from the buffer, and what is left of earlier reads behind the ones
  /// still to be taken, e.g. once a password line has been read. The bytes
  /// still to be taken stay.
  void wipeTaken();
  /// wipeTaken() on `stream`'s buffer when it is a CDescriptorBuf.
  static void wipeTakenOf(std::ios& stream);

protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;

private:
  bool writeAll(const char* data, std::size_t size);
  bool drain();
  /// After a failed read or write: true when it is to be tried again, once
  /// the descriptor is ready for `event` (POLLIN or POLLOUT).
  bool retry(short event) const;

  int fd_;
  bool owned_ = false;
  int error_ = 0;
  std::vector<char> in_;
  std::vector<char> out_;
};

#endif
