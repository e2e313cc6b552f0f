//===- CDescriptorBuf.cpp - A stream buffer over a file descriptor --------===//
#include "CDescriptorBuf.h"

#include <cerrno>
#include <fcntl.h>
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
  } while (got < 0 && errno == EINTR);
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
      if (errno == EINTR)
        continue;
      error_ = errno;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}
