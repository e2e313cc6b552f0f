#!/usr/bin/env bash
# Reads a built binary back and fails unless it carries the hardening that
# cmake/TernHelpers.cmake asks for:
#
#   PIE              ELF type DYN with the PIE flag in FLAGS_1 (a shared
#                    library is DYN too, without it)
#   full RELRO       a GNU_RELRO segment and immediate binding (BIND_NOW, or
#                    NOW in FLAGS_1); without it only part of the relocated
#                    data is made read-only, and the GOT stays writable
#   stack protector  __stack_chk_fail referenced
#   FORTIFY          some fortified libc function __*_chk referenced
#
# The symbols are read from the dynamic symbol table, which a stripped binary
# keeps. Fortify leaves a __*_chk call only where the compiler knows the size
# of the object written to; dhcprc has such calls (the wiping of password
# buffers, snprintf into fixed buffers), so none at all means that it was
# compiled without -D_FORTIFY_SOURCE=2 or without optimisation.
#
#   bash scripts/check-hardening.sh [BINARY...]
#
# Default: the normal build's dhcprc (build/test, made by scripts/test.sh).
# Prints one line per binary that passes. For one that does not, prints what
# each property showed, then "check-hardening: BINARY lacks: NAME, ..." on
# standard error, and exits 1; a binary that cannot be read exits 2.
set -euo pipefail
export LC_ALL=C

if [ $# -eq 0 ]; then
  cd "$(dirname "$0")/.."
  set -- build/test/apps/util/dhcprc/dhcprc
fi
for tool in readelf nm; do
  command -v "$tool" >/dev/null ||
    { echo "check-hardening: $tool is missing: bash scripts/install-deps.sh" >&2; exit 2; }
done

failed=0
for binary in "$@"; do
  if [ ! -f "$binary" ]; then
    echo "check-hardening: $binary does not exist (build it first, e.g. bash scripts/test.sh)" >&2
    exit 2
  fi
  header=$(readelf -h "$binary" 2>&1) ||
    { echo "check-hardening: $binary is no ELF file: $header" >&2; exit 2; }
  dynamic=$(readelf -d "$binary")
  segments=$(readelf -lW "$binary")
  # A static binary has no dynamic symbols; nm says so and finds none.
  undefined=$(nm -D --undefined-only "$binary" 2>/dev/null | awk '{ sub(/@.*/, "", $NF); print $NF }' || true)

  missing=()
  report=()
  # $1 the property, $2 whether it is there (0 or 1), $3 what showed it or its absence.
  note() {
    if [ "$2" = 1 ]; then
      report+=("$(printf '  %-16s ok       %s' "$1" "$3")")
    else
      report+=("$(printf '  %-16s MISSING  %s' "$1" "$3")")
      missing+=("$1")
    fi
  }

  type=$(sed -nE 's/^ *Type: *([A-Z]+).*/\1/p' <<<"$header")
  if [ "$type" = DYN ] && grep -qE '\(FLAGS_1\).*[ :]PIE( |$)' <<<"$dynamic"; then
    note PIE 1 "ELF type DYN, FLAGS_1 PIE"
  elif [ "$type" = DYN ]; then
    note PIE 0 "ELF type DYN but no PIE flag in FLAGS_1"
  else
    note PIE 0 "ELF type ${type:-unknown}, not DYN"
  fi

  relro=0 now=0
  grep -qE '^ *GNU_RELRO ' <<<"$segments" && relro=1
  grep -qE '\(BIND_NOW\)|\(FLAGS\).*[ :]BIND_NOW( |$)|\(FLAGS_1\).*[ :]NOW( |$)' <<<"$dynamic" && now=1
  case $relro$now in
    11) note "full RELRO" 1 "GNU_RELRO segment, immediate binding" ;;
    10) note "full RELRO" 0 "GNU_RELRO segment but no BIND_NOW or FLAGS_1 NOW (partial RELRO)" ;;
    01) note "full RELRO" 0 "immediate binding but no GNU_RELRO segment" ;;
    *) note "full RELRO" 0 "no GNU_RELRO segment, no immediate binding" ;;
  esac

  if grep -qx __stack_chk_fail <<<"$undefined"; then
    note "stack protector" 1 "__stack_chk_fail"
  else
    note "stack protector" 0 "no reference to __stack_chk_fail"
  fi

  fortified=$(grep -E '^__[A-Za-z0-9_]+_chk$' <<<"$undefined" | sort -u | paste -sd ' ' || true)
  if [ -n "$fortified" ]; then
    note FORTIFY 1 "$fortified"
  else
    note FORTIFY 0 "no fortified __*_chk function referenced"
  fi

  if [ ${#missing[@]} -eq 0 ]; then
    echo "check-hardening: $binary: PIE, full RELRO, stack protector, FORTIFY ($fortified)"
  else
    echo "check-hardening: $binary"
    printf '%s\n' "${report[@]}"
    missing_list=$(printf '%s, ' "${missing[@]}")
    echo "check-hardening: $binary lacks: ${missing_list%, }" >&2
    failed=1
  fi
done
exit $failed
