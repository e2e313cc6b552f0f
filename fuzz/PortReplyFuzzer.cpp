//===- PortReplyFuzzer.cpp - The port-query reply under libFuzzer ---------===//
//
// Any datagram a server (or anyone on the path) sends is read without a
// fault, and a reply in the form a server writes reads back as written.
//
//===----------------------------------------------------------------------===//
#include "rconsole_base/CPortReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The client keeps a reply of at most 199 bytes and ends it with a zero.
  const std::string datagram(reinterpret_cast<const char*>(data), size < 199 ? size : 199);
  const tern::CPortReply any(datagram.c_str());
  (void)any;

  if (size >= 3) {
    const uint16_t port = static_cast<uint16_t>(data[0] << 8 | data[1]);
    const bool clear = (data[2] & 1) != 0;
    const std::string written = std::to_string(port) + (clear ? ",clear" : "");
    const tern::CPortReply reply(written.c_str());
    if (reply.port() != port || reply.clear() != clear)
      std::abort();
  }
  return 0;
}
