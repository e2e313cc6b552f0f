# shellcheck shell=bash
# Progress of a build or a test run in a few lines. Sourced by scripts/demo.sh
# and scripts/test.sh.

# show_progress [--label TEXT] [--unit WORD] [--every PERCENT] [--drop-others]
#
# Reads Ninja's "[n/N] Building ..." lines or ctest's " n/N Test #k: ..." lines
# and turns them into one progress line, "TEXT: n of N WORD (p%)": rewritten in
# place on a terminal, otherwise printed once every PERCENT (so that a log
# shows the run moving without a line per step). Any other line (a warning, an
# error) goes through as it is, unless --drop-others says the caller keeps it
# elsewhere (ctest's own chatter, in a log).
# Defaults: --label "  building" --unit steps --every 10.
show_progress() {
  local label="  building" unit=steps every=10 drop=0 tty=0
  while [ $# -gt 0 ]; do
    case $1 in
      --label) label=$2; shift 2 ;;
      --unit) unit=$2; shift 2 ;;
      --every) every=$2; shift 2 ;;
      --drop-others) drop=1; shift ;;
      *) echo "show_progress: unknown option $1" >&2; return 2 ;;
    esac
  done
  if [ -t 1 ]; then tty=1; fi
  awk -v tty=$tty -v label="$label" -v unit="$unit" -v every="$every" -v drop=$drop '
    /^\[[0-9]+\/[0-9]+\]/ || /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ {
      match($0, /[0-9]+\/[0-9]+/)
      split(substr($0, RSTART, RLENGTH), n, "/")
      if (n[1] == 0) next
      pct = int(100 * n[1] / n[2])
      if (tty) { printf "\r%s: %d of %d %s (%d%%)", label, n[1], n[2], unit, pct; pending = 1; fflush() }
      else if (pct >= next_pct || n[1] == n[2]) {
        printf "%s: %d of %d %s (%d%%)\n", label, n[1], n[2], unit, pct; fflush()
        next_pct = pct - pct % every + every
      }
      next
    }
    drop { next }
    { if (pending) printf "\n"; pending = 0; print; fflush() }
    END { if (pending) printf "\n" }'
}
