# Starts and stops the test console peer (tests/peer/rconsole_peer) from bash.
# Sourced by scripts/demo.sh, and usable by hand from the repository root:
#
#   source scripts/lib/peer.sh
#   peer_start --script scripts/demo-responses.txt   # any of the peer's options
#   build/demo/apps/util/dhcprc/dhcprc 127.0.0.1:$PEER_UDP_PORT -u admin -p secret -e 'show leases'
#   peer_stop
#
# The peer is PEER_EXE, by default the quick start's build/demo/tests/peer/rconsole_peer.
# It runs detached, logs to PEER_LOG (default /dev/null) and ends by itself after
# 600 seconds unless the options give another --time-limit.
#
# This is the shell's one reader of the peer's "udp_port=N tcp_port=N pid=N"
# line; PeerProcess.h and peer.py are the C++ and Python ones.

# Runs the peer with the given options; sets PEER_UDP_PORT, PEER_TCP_PORT and
# PEER_PID. Returns 1 (with the peer's words on standard error) when it does
# not start.
peer_start() {
  local exe=${PEER_EXE:-build/demo/tests/peer/rconsole_peer}
  local limit=(--time-limit 600)
  local arg
  for arg in "$@"; do
    [[ $arg == --time-limit* ]] && limit=()
  done
  local line
  line=$("$exe" --background --log "${PEER_LOG:-/dev/null}" "${limit[@]}" "$@") || return 1
  peer_parse_ports "$line" || {
    echo "peer_start: unexpected output from $exe: $line" >&2
    return 1
  }
}

# Reads a ports line into PEER_UDP_PORT, PEER_TCP_PORT and PEER_PID.
peer_parse_ports() {
  [[ $1 =~ ^udp_port=([0-9]+)\ tcp_port=([0-9]+)\ pid=([0-9]+) ]] || return 1
  PEER_UDP_PORT=${BASH_REMATCH[1]}
  PEER_TCP_PORT=${BASH_REMATCH[2]}
  PEER_PID=${BASH_REMATCH[3]}
}

# Stops the peer that peer_start started (nothing when there is none).
peer_stop() {
  [ -n "${PEER_PID:-}" ] && kill "$PEER_PID" 2>/dev/null
  PEER_PID=
  return 0
}
