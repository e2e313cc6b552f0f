//===- CStandardStreams.cpp - The process's standard streams --------------===//
#include "CStandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool isClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// open() answers the lowest free descriptor, so filling 0, 1, 2 in order puts
// /dev/null exactly on the closed ones.
bool reserve(int fd) {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || null == fd)
    return null == fd;
  const bool moved = dup2(null, fd) == fd;
  close(null);
  return moved;
}

} // namespace

CStandardStreams::CStandardStreams()
    : inBuf_(STDIN_FILENO), outBuf_(STDOUT_FILENO), errBuf_(STDERR_FILENO), in_(&inBuf_),
      out_(&outBuf_), err_(&errBuf_) {
  CDescriptorBuf* const bufs[] = {&inBuf_, &outBuf_, &errBuf_};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!isClosed(fd))
      continue;
    if (!reserve(fd))
      bufs[fd]->fail(errno);
    // Reserved or not, what the user wanted written goes nowhere.
    if (fd == STDOUT_FILENO)
      outBuf_.fail(EBADF);
  }
  if (outBuf_.error() != 0)
    out_.setstate(std::ios::badbit);
  // Someone watching a terminal sees each piece of a slow response when it
  // comes, and keeps what came when Ctrl-C ends the run; every write then
  // goes out at once. A pipe or a file keeps getting whole blocks, which a
  // large response needs to stay fast.
  if (isatty(STDOUT_FILENO) == 1)
    out_.setf(std::ios::unitbuf);
  // As with std::cin and std::cout: what was written is shown before the
  // tool waits for a line, e.g. the login header before the first command.
  in_.tie(&out_);
}

void CStandardStreams::flush(std::ostream& out) {
  out.flush();
  check(out, "CStandardStreams::flush", "Cannot write to standard output.");
}

void CStandardStreams::checkRead(const std::istream& in) {
  check(in, "CStandardStreams::checkRead", "Cannot read standard input.");
}
