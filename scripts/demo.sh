#!/usr/bin/env bash
# Installs what is missing, builds dhcprc and the test console peer, starts the
# peer on loopback with the scripted answers of scripts/demo-responses.txt,
# sends it three commands and stops it again. JOBS limits the build's
# parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
build=build/demo

bash scripts/install-deps.sh

source scripts/lib/progress.sh

echo "Building dhcprc and the test console peer in $build ($jobs jobs; under a minute the first time)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target dhcprc rconsole_peer -j "$jobs" | show_progress

source scripts/lib/peer.sh
PEER_EXE=$build/tests/peer/rconsole_peer
peer_start --script scripts/demo-responses.txt --time-limit 60
trap peer_stop EXIT

dhcprc=$build/apps/util/dhcprc/dhcprc
echo
echo "The test console peer listens on 127.0.0.1, UDP port $PEER_UDP_PORT. A lease listing, a release"
echo "the server accepts (ack) and one it refuses (nak; --debug shows the command and the reason):"
echo
echo "\$ $dhcprc 127.0.0.1:$PEER_UDP_PORT -u admin -p secret -e 'show leases' -e 'release 192.0.2.12' -e 'release 192.0.2.99' --debug"
status=0
"$dhcprc" "127.0.0.1:$PEER_UDP_PORT" -u admin -p secret \
  -e 'show leases' -e 'release 192.0.2.12' -e 'release 192.0.2.99' --debug || status=$?
echo "(exit code $status: a command the server refuses does not fail the run)"

cat <<HAND

Built: $dhcprc (and its other names tftprc, todrc, syslogrc, snmprc beside it).
To run it again by hand, paste this from the repository root:

  source scripts/lib/peer.sh
  peer_start --script scripts/demo-responses.txt
  $dhcprc 127.0.0.1:\$PEER_UDP_PORT -u admin -p secret -e 'show leases'
  peer_stop
HAND
exit $status
