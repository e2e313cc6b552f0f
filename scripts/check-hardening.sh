#!/usr/bin/env bash
# Fails unless a built binary, and every object linked into it, carries the
# hardening that cmake/TernHelpers.cmake asks for. The binary is read back:
#
#   PIE              ELF type DYN with the PIE flag in FLAGS_1 (a shared
#                    library is DYN too, without it)
#   full RELRO       a GNU_RELRO segment and immediate binding (BIND_NOW, or
#                    NOW in FLAGS_1); without it only part of the relocated
#                    data is made read-only, and the GOT stays writable
#   stack protector  __stack_chk_fail referenced
#   FORTIFY          some fortified libc function __*_chk referenced,
#                    whenever FORTIFY is asked of some object (below): in an
#                    optimised build type (Release, RelWithDebInfo,
#                    MinSizeRel), or wherever an object is optimised. glibc
#                    fortifies nothing unoptimised, so a build in which no
#                    object is optimised (a plain Debug build) is not asked
#                    for it, here nor of its objects
#
# The symbols are read from the dynamic symbol table, which a stripped binary
# keeps. Fortify leaves a __*_chk call only where the compiler knows the size
# of the object written to; dhcprc has such calls (the wiping of password
# buffers, snprintf into fixed buffers), so none at all means that it was
# compiled without -D_FORTIFY_SOURCE=2 or without optimisation.
#
# Those marks show that some object was built with a protection, not that
# every one was, nor with which option: one object compiled with
# -fstack-protector-strong leaves the same __stack_chk_fail as a whole program
# compiled with -fstack-protector. So check_hardening_objects.py, beside this
# script, also reads how each object of the binary and of its libraries was
# compiled, from the binary's Ninja build (its compile_commands.json), and
# names the source of an object compiled without a protection: not as PIE
# code, without -fstack-protector-strong, or optimised without
# -D_FORTIFY_SOURCE=2, whatever the build type is called (in an optimised
# build type every object must also be optimised: glibc fortifies only
# optimised code). Its docstring says how a command line is read.
#
#   bash scripts/check-hardening.sh [BINARY...]
#
# Default: the normal build's dhcprc (build/test, made by scripts/test.sh).
# Prints one line per binary that passes. For one that does not, prints what
# each property showed, then "check-hardening: BINARY lacks: NAME, ..." on
# standard error, and exits 1; a binary that cannot be read, or whose build
# cannot tell how it was compiled (no Ninja build above it, or an object
# whose options come from a response file), exits 2.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)

if [ $# -eq 0 ]; then
  cd "$here/.."
  set -- build/test/apps/util/dhcprc/dhcprc
fi
for tool in readelf nm python3; do
  command -v "$tool" >/dev/null ||
    { echo "check-hardening: $tool is missing: bash scripts/install-deps.sh" >&2; exit 2; }
done

properties=(PIE "full RELRO" "stack protector" FORTIFY)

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
  # How each of its objects was compiled, one line per finding:
  # "PROPERTY<tab>1|0<tab>what showed it", "not required<tab>FORTIFY<tab>WHAT
  # BUILD" when FORTIFY is asked of no object, and "summary<tab>TEXT" when
  # they all pass; the reason on standard error when the build cannot tell.
  objects=$(python3 "$here/check_hardening_objects.py" "$binary") || exit 2
  unrequired=$(sed -nE 's/^not required\tFORTIFY\t//p' <<<"$objects")

  missing=()
  report=()
  # $1 the property, $2 whether it is there (0 or 1), $3 what showed it or its absence.
  note() {
    if [ "$2" = 1 ]; then
      report+=("$(printf '%s\t  %-16s ok       %s' "$1" "$1" "$3")")
    else
      report+=("$(printf '%s\t  %-16s MISSING  %s' "$1" "$1" "$3")")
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
  if [ -n "$unrequired" ]; then
    note FORTIFY 1 "not required of $unrequired"
    marks="PIE, full RELRO, stack protector; FORTIFY not required of $unrequired"
  elif [ -n "$fortified" ]; then
    note FORTIFY 1 "$fortified"
    marks="PIE, full RELRO, stack protector, FORTIFY ($fortified)"
  else
    note FORTIFY 0 "no fortified __*_chk function referenced"
  fi

  summary=""
  while IFS=$'\t' read -r property there text; do
    case $property in
      summary) summary=$there ;;
      "not required") ;;
      *) note "$property" "$there" "$text" ;;
    esac
  done <<<"$objects"

  if [ ${#missing[@]} -eq 0 ]; then
    echo "check-hardening: $binary: $marks; $summary"
  else
    echo "check-hardening: $binary"
    # Each property's lines together, the binary's mark first, in the order above.
    lacks=()
    for property in "${properties[@]}"; do
      for line in "${report[@]}"; do
        [ "${line%%$'\t'*}" = "$property" ] && echo "${line#*$'\t'}"
      done
      for name in "${missing[@]}"; do
        if [ "$name" = "$property" ]; then lacks+=("$property"); break; fi
      done
    done
    lacks_list=$(printf '%s, ' "${lacks[@]}")
    echo "check-hardening: $binary lacks: ${lacks_list%, }" >&2
    failed=1
  fi
done
exit $failed
