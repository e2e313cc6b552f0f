#!/usr/bin/env bash
# Installs what is missing, builds dhcprc and the test console peer, starts the
# peer on loopback, sends it two commands and stops it again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/demo --target dhcprc rconsole_peer -j "$(nproc)" >/dev/null

peer=build/demo/tests/peer/rconsole_peer
ports=$("$peer" --background --sessions 1 --time-limit 60 --log /dev/null)
# "udp_port=N tcp_port=N pid=N"
udp_port=$(sed -E 's/.*udp_port=([0-9]+).*/\1/' <<<"$ports")
peer_pid=$(sed -E 's/.*pid=([0-9]+).*/\1/' <<<"$ports")
trap 'kill "$peer_pid" 2>/dev/null || true' EXIT

echo "\$ dhcprc 127.0.0.1:$udp_port -u admin -p secret -e 'show version' -e 'nak no such command' --debug"
build/demo/apps/util/dhcprc/dhcprc "127.0.0.1:$udp_port" -u admin -p secret \
  -e 'show version' -e 'nak no such command' --debug
