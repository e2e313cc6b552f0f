//===- CDescriptorBuf.cpp - A stream buffer over a file descriptor --------===//
#include "CDescriptorBuf.h"

#include "standard/CSecretMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t kBufferSize = 8192;
}

CDescriptorBuf::CDescriptorBuf(int fd) : fd_(fd) {}

CDescriptorBuf::~CDescriptorBuf() {
  drain();
  close();
}

bool CDescriptorBuf::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  fd_ = fd;
  owned_ = true;
  error_ = 0;
  setg(nullptr, nullptr, nullptr);
  return true;
}

void CDescriptorBuf::close() {
  if (owned_ && fd_ >= 0) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = -1;
  owned_ = false;
  setg(nullptr, nullptr, nullptr);
}

int CDescriptorBuf::errorOf(const std::ios& stream) {
  const auto* buf = dynamic_cast<const CDescriptorBuf*>(stream.rdbuf());
  return buf != nullptr ? buf->error() : 0;
}

CDescriptorBuf::int_type CDescriptorBuf::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  if (error_ != 0 || fd_ < 0)
    return traits_type::eof();
  if (in_.empty())
    in_.resize(kBufferSize);
  ssize_t got;
  do {
    got = ::read(fd_, in_.data(), in_.size());
  } while (got < 0 && retry(POLLIN));
  if (got < 0)
    error_ = errno;
  if (got <= 0)
    return traits_type::eof();
  setg(in_.data(), in_.data(), in_.data() + got);
  return traits_type::to_int_type(*gptr());
}

CDescriptorBuf::int_type CDescriptorBuf::overflow(int_type c) {
  if (out_.empty()) {
    out_.resize(kBufferSize);
    setp(out_.data(), out_.data() + out_.size());
  } else if (!drain()) {
    return traits_type::eof();
  }
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int CDescriptorBuf::sync() { return drain() ? 0 : -1; }

bool CDescriptorBuf::drain() {
  if (pbase() == pptr())
    return error_ == 0;
  const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(out_.data(), out_.data() + out_.size());
  return written;
}

bool CDescriptorBuf::writeAll(const char* data, std::size_t size) {
  if (error_ != 0)
    return false;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0) {
      if (retry(POLLOUT))
        continue;
      error_ = errno;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A descriptor that another program left non-blocking (or shares with one
// that made it so) is slow, not broken: wait until it is ready rather than
// fail, or spin, on EAGAIN.
bool CDescriptorBuf::retry(short event) const {
  if (errno == EINTR)
    return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK)
    return false;
  pollfd ready{fd_, event, 0};
  const int polled = ::poll(&ready, 1, -1);
  // A hang-up or an error is told by the next read or write, with its reason.
  // After a signal the read or write is tried again rather than the wait: a
  // job stopped at the prompt and sent on in the background must stop at
  // its terminal (SIGTTIN, SIGTTOU) as a blocking read or write does, which
  // a wait in poll never does. Not ready yet, the call fails with EAGAIN
  // and the wait goes on.
  return polled > 0 || (polled < 0 && errno == EINTR);
}

void CDescriptorBuf::wipeTaken() {
  if (in_.empty())
    return;
  char* const begin = in_.data();
  char* const end = begin + in_.size();
  char* const next = gptr() != nullptr ? gptr() : begin;
  char* const last = egptr() != nullptr ? egptr() : begin;
  tern::CSecretMemory::wipe(begin, static_cast<std::size_t>(next - begin));
  tern::CSecretMemory::wipe(last, static_cast<std::size_t>(end - last));
}

void CDescriptorBuf::wipeTakenOf(std::ios& stream) {
  auto* buf = dynamic_cast<CDescriptorBuf*>(stream.rdbuf());
  if (buf != nullptr)
    buf->wipeTaken();
}
