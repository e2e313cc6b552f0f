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
#   FORTIFY          some fortified libc function __*_chk referenced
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
# compiled with -fstack-protector. So the check also reads how each object of
# the binary was compiled: it finds the binary's build directory (the nearest
# one above it holding CMakeCache.txt), takes the objects that build.ninja
# links into the binary (its own and those of its libraries, through
# `ninja -t inputs`) and looks each one up in compile_commands.json. Of the
# options on an object's command line the last of a kind counts, as it does
# for the compiler. Each object must be compiled
#
#   PIE              as PIE code: -fPIE or -fPIC (or -fpie, -fpic)
#   stack protector  with -fstack-protector-strong (or -all)
#   FORTIFY          with -D_FORTIFY_SOURCE=2 (or higher), in an optimised
#                    build type (Release, RelWithDebInfo, MinSizeRel: glibc
#                    fortifies only optimised code)
#
# and an object that names its source is reported by its source. The build
# must be a Ninja one (as scripts/test.sh makes), configured by this
# project's CMakeLists.txt, which has CMake write compile_commands.json.
#
#   bash scripts/check-hardening.sh [BINARY...]
#
# Default: the normal build's dhcprc (build/test, made by scripts/test.sh).
# Prints one line per binary that passes. For one that does not, prints what
# each property showed, then "check-hardening: BINARY lacks: NAME, ..." on
# standard error, and exits 1; a binary that cannot be read, or whose build
# cannot tell how it was compiled, exits 2.
set -euo pipefail
export LC_ALL=C

if [ $# -eq 0 ]; then
  cd "$(dirname "$0")/.."
  set -- build/test/apps/util/dhcprc/dhcprc
fi
for tool in readelf nm python3; do
  command -v "$tool" >/dev/null ||
    { echo "check-hardening: $tool is missing: bash scripts/install-deps.sh" >&2; exit 2; }
done

# How each object linked into binary $1 was compiled, one line per finding:
# "PROPERTY<tab>1|0<tab>what showed it", and "summary<tab>TEXT" for a binary
# whose objects all pass. Exits 2 with the reason on standard error when the
# build cannot tell.
compiled_objects() {
  python3 - "$1" <<'PY'
import json
import os
import shlex
import subprocess
import sys

binary = os.path.realpath(sys.argv[1])


def fail(text):
    sys.stderr.write("check-hardening: %s: %s\n" % (sys.argv[1], text))
    sys.exit(2)


build = os.path.dirname(binary)
while not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
    if build == os.path.dirname(build):
        fail("no CMake build directory (with CMakeCache.txt) above it: cannot read how it "
             "was compiled")
    build = os.path.dirname(build)

cache = {}
with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as lines:
    for line in lines:
        name, _, value = line.rstrip("\n").partition("=")
        cache[name.partition(":")[0]] = value
source_dir = cache.get("CMAKE_HOME_DIRECTORY", "")
build_type = cache.get("CMAKE_BUILD_TYPE", "")
optimised = build_type.lower() in ("release", "relwithdebinfo", "minsizerel")

if not os.path.isfile(os.path.join(build, "build.ninja")):
    fail("its build %s was not generated for Ninja, whose build.ninja tells which objects "
         "it links; configure it with -G Ninja" % build)
commands_file = os.path.join(build, "compile_commands.json")
if not os.path.isfile(commands_file):
    fail("its build %s has no compile_commands.json; configure it again (cmake -S . -B %s) "
         "to have CMake write it" % (build, build))

ninja = cache.get("CMAKE_MAKE_PROGRAM") or "ninja"
target = os.path.relpath(binary, build)
inputs = subprocess.run([ninja, "-C", build, "-t", "inputs", target], capture_output=True,
                        text=True)
if inputs.returncode != 0:
    fail("%s cannot list what %s links: %s" % (ninja, target,
                                               (inputs.stderr or inputs.stdout).strip()))
objects = sorted({os.path.normpath(os.path.join(build, path))
                  for path in inputs.stdout.splitlines() if path.endswith(".o")})
if not objects:
    fail("build.ninja of %s links no object into %s" % (build, target))

with open(commands_file, encoding="utf-8") as data:
    entries = json.load(data)
compiled = {}
for entry in entries:
    args = entry.get("arguments") or shlex.split(entry["command"])
    output = entry.get("output")
    for i, arg in enumerate(args):
        if arg == "-o" and i + 1 < len(args):
            output = args[i + 1]
        elif arg.startswith("-o") and len(arg) > 2:
            output = arg[2:]
    if output:
        path = os.path.normpath(os.path.join(entry["directory"], output))
        compiled[os.path.realpath(path)] = (entry["file"], args)


def shown(path):
    """A path inside the source tree relative to it, any other as it is."""
    if source_dir and os.path.commonpath([source_dir, path]) == source_dir:
        return os.path.relpath(path, source_dir)
    return path


def counted(objects):
    return "%d object%s" % (len(objects), "" if len(objects) == 1 else "s")


def last_of(args, test):
    """The last option that `test` accepts, or None. A "-D NAME" pair counts
    as -DNAME, and the options in -Wp,OPTION,... (Debian's CPPFLAGS) count
    where they stand."""
    found = None
    for i, arg in enumerate(args):
        if arg in ("-D", "-U") and i + 1 < len(args):
            options = [arg + args[i + 1]]
        elif i > 0 and args[i - 1] in ("-D", "-U"):
            continue
        elif arg.startswith("-Wp,"):
            options = arg.split(",")[1:]
        else:
            options = [arg]
        for option in options:
            if test(option):
                found = option
    return found


def pie(arg):
    return arg.lstrip("-").replace("fno-", "f") in ("fPIE", "fpie", "fPIC", "fpic")


def fortify(arg):
    return arg == "-U_FORTIFY_SOURCE" or arg.split("=")[0] == "-D_FORTIFY_SOURCE"


def fortify_level(arg):
    if arg is None or arg.startswith("-U"):
        return 0
    value = arg.partition("=")[2] or "1"
    return int(value) if value.isdigit() else 0


rules = [
    ("PIE", "-fPIE or -fPIC", pie,
     lambda last: last is not None and "fno-" not in last),
    ("stack protector", "-fstack-protector-strong",
     lambda arg: arg.startswith("-fstack-protector") or arg == "-fno-stack-protector",
     lambda last: last in ("-fstack-protector-strong", "-fstack-protector-all")),
]
if optimised:
    rules.append(("FORTIFY", "-D_FORTIFY_SOURCE=2", fortify,
                  lambda last: fortify_level(last) >= 2))

passed = True
for name, wanted, test, good in rules:
    lacking = []
    for obj in objects:
        if os.path.realpath(obj) not in compiled:
            lacking.append("%s: not in compile_commands.json, so how it was compiled is unknown"
                           % shown(obj))
            continue
        source, args = compiled[os.path.realpath(obj)]
        last = last_of(args, test)
        if good(last):
            continue
        if last is None:
            lacking.append("%s: compiled without %s" % (shown(source), wanted))
        else:
            lacking.append("%s: compiled with %s, not %s" % (shown(source), last, wanted))
    if lacking:
        passed = False
        for line in lacking:
            print("%s\t0\t%s" % (name, line))
    else:
        print("%s\t1\t%s compiled with %s" % (name, counted(objects), wanted))
if not optimised:
    print("FORTIFY\t1\t_FORTIFY_SOURCE not required of the objects of a %s build"
          % (build_type or "build without a build type"))
if passed:
    wanted = [rule[1] for rule in rules]
    print("summary\t%s compiled with %s" % (counted(objects), ", ".join(wanted)))
PY
}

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
  objects=$(compiled_objects "$binary") || exit 2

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
  if [ -n "$fortified" ]; then
    note FORTIFY 1 "$fortified"
  else
    note FORTIFY 0 "no fortified __*_chk function referenced"
  fi

  summary=""
  while IFS=$'\t' read -r property there text; do
    if [ "$property" = summary ]; then summary=$there; else note "$property" "$there" "$text"; fi
  done <<<"$objects"

  if [ ${#missing[@]} -eq 0 ]; then
    echo "check-hardening: $binary: PIE, full RELRO, stack protector, FORTIFY ($fortified); $summary"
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
