/*===- rr_client.c - Baseline request-and-reply console client -------------===
 *
 * The yardstick of the tool's benchmark (bench/tool_bench.sh): the least a
 * client of a clear console has to do per command sequence, written without
 * any library. It asks the server for the console port over UDP, connects,
 * prints the login header, and then for every sequence read from standard
 * input sends it, waits for the whole response (up to the empty line that
 * ends it), prints it and flushes standard output before the next one: one
 * send, the receives, one write per command, as the tool does. What it can
 * reach is bound by the loopback round trip, not by the client.
 *
 *   rr_client HOST UDP_PORT < sequences > /dev/null
 *
 * Standard input: lines; an empty line ends a sequence, and so does the end
 * of input after a last line. Every sequence goes out with its trailing line
 * feeds cut and two appended. The count of sequences and responses goes to
 * standard error. Exit codes: 0 done, 1 failure (the reason on standard
 * error). Clear consoles only: an enciphered one is refused.
 *
 *===----------------------------------------------------------------------===*/

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

enum { kBufferSize = 16384, kMaxSequence = 1 << 20 };

static void die(const char* what) {
  fprintf(stderr, "rr_client: %s: %s\n", what, errno ? strerror(errno) : "failed");
  exit(1);
}

static void sendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      die("send");
    data += n;
    length -= (size_t)n;
  }
}

/* Receives and prints up to and including the next empty line ("\n\n");
 * `last` carries the last byte seen across calls. The server sends nothing
 * after the end of a message, so a chunk never holds the start of the next. */
static void relayMessage(int fd, char* last) {
  static char buffer[kBufferSize];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      die("receive");
    if (n == 0) {
      errno = 0;
      die("the server closed the connection");
    }
    fwrite(buffer, 1, (size_t)n, stdout);
    int ended = 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n' && *last == '\n')
        ended = 1;
      *last = buffer[i];
    }
    if (ended) {
      *last = 0;
      return;
    }
  }
}

static int queryPort(const char* host, unsigned short udpPort) {
  struct sockaddr_in server;
  memset(&server, 0, sizeof server);
  server.sin_family = AF_INET;
  server.sin_port = htons(udpPort);
  if (inet_pton(AF_INET, host, &server.sin_addr) != 1) {
    errno = 0;
    die("the host must be an IPv4 address");
  }
  int udp = socket(AF_INET, SOCK_DGRAM, 0);
  if (udp < 0)
    die("socket");
  struct timeval wait = {3, 0};
  setsockopt(udp, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (sendto(udp, "config_port", 11, 0, (struct sockaddr*)&server, sizeof server) != 11)
    die("port query");
  char reply[200] = {0};
  if (recv(udp, reply, sizeof reply - 1, 0) < 0)
    die("port query reply");
  close(udp);
  const char* comma = strchr(reply, ',');
  if (!comma || strncmp(comma + 1, "clear", 5) != 0 || (comma[6] != 0 && comma[6] != ',')) {
    errno = 0;
    die("not a clear console");
  }

  int tcp = socket(AF_INET, SOCK_STREAM, 0);
  if (tcp < 0)
    die("socket");
  server.sin_port = htons((unsigned short)atoi(reply));
  if (connect(tcp, (struct sockaddr*)&server, sizeof server) != 0)
    die("connect");
  return tcp;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: rr_client HOST UDP_PORT < sequences\n");
    return 1;
  }
  int fd = queryPort(argv[1], (unsigned short)atoi(argv[2]));
  char last = 0;
  relayMessage(fd, &last); /* the login header */
  fflush(stdout);

  static char sequence[kMaxSequence + 2];
  size_t length = 0;
  char line[4096];
  unsigned long sent = 0;
  int atEnd = 0;
  while (!atEnd) {
    int ends = 0;
    if (!fgets(line, sizeof line, stdin)) {
      atEnd = 1;
      ends = length > 0;
    } else if (line[0] == '\n') {
      ends = 1;
    } else {
      size_t n = strlen(line);
      if (length + n + 1 > kMaxSequence) {
        errno = 0;
        die("sequence too long");
      }
      memcpy(sequence + length, line, n);
      length += n;
      if (line[n - 1] != '\n')
        sequence[length++] = '\n';
    }
    if (!ends)
      continue;
    while (length > 0 && sequence[length - 1] == '\n')
      --length;
    sequence[length++] = '\n';
    sequence[length++] = '\n';
    sendAll(fd, sequence, length);
    relayMessage(fd, &last);
    fflush(stdout);
    ++sent;
    length = 0;
  }
  close(fd);
  fprintf(stderr, "rr_client: %lu sequences sent, %lu responses received\n", sent, sent);
  return 0;
}
