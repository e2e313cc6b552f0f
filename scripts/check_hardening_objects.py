#!/usr/bin/env python3
"""How each object linked into a binary was compiled: the half of
scripts/check-hardening.sh that reads the build rather than the binary.

A binary's marks (__stack_chk_fail, fortified __*_chk calls) show that some
object was built with a protection, not that every one was, nor with which
option. So this reads the command that compiled each object: it finds the
binary's build directory (the nearest one above it holding CMakeCache.txt),
takes the objects that build.ninja links into the binary (its own and those
of its libraries, through `ninja -t inputs`) and looks each one up in
compile_commands.json. Each object must be compiled

  PIE              as PIE code: -fPIE or -fPIC (or -fpie, -fpic)
  stack protector  with -fstack-protector-strong (or -all)
  FORTIFY          with -D_FORTIFY_SOURCE=2 (or higher), when it is
                   optimised (its last -O is anything but -O0), whatever the
                   build type is called; and in an optimised build type
                   (Release, RelWithDebInfo, MinSizeRel) every object, which
                   must then also be optimised

The command line is read as the compiler reads it, and of the options of a
kind the last counts. glibc fortifies nothing in unoptimised code, without a
word, so an object whose last -O option is -O0, or that has none (the
compiler's default is -O0), is not fortified whatever _FORTIFY_SOURCE says.

Options for the preprocessor may also be handed on through -Wp,OPTION,... (as
some distributions' default flags give _FORTIFY_SOURCE) and -Xpreprocessor
OPTION, a "-U NAME" pair even split in two. What is handed on so counts only
for what the preprocessor does with it, -D and -U: the compiler passes those
on after every -D and -U of its own command line, in their order, so they
count after those. It never counts as an optimisation or code-generation
option (-O, -f): the compiler passes its own after whatever was handed on, so
"-O0 -Xpreprocessor -O2" compiles unoptimised. Nor does the argument of
-Xassembler or -Xlinker, which belongs to the assembler or the linker. Only
where the command line has no -O of its own does gcc optimise by one handed
on: such an object is asked for FORTIFY, as every optimised one is, and fails
it, since this check counts only the compiler's own -O as optimisation. The
options in a response file (@FILE) are not read, so a command with one cannot
be judged.

  python3 scripts/check_hardening_objects.py BINARY

Prints one line per finding, "PROPERTY<tab>1|0<tab>what showed it",
"not required<tab>FORTIFY<tab>WHAT BUILD" when FORTIFY is asked of no object
(no object is optimised, outside the optimised build types), and
"summary<tab>TEXT" when every object passes. Exits 2 with the reason on
standard error when the build cannot tell how the objects were compiled.
"""

import collections
import json
import os
import re
import shlex
import subprocess
import sys

OPTIMISED_BUILD_TYPES = ("release", "relwithdebinfo", "minsizerel")


class CannotTell(Exception):
    """The build does not show how the binary's objects were compiled."""


# Reading the build


def build_directory(binary):
    """The nearest directory above the binary that holds CMakeCache.txt."""
    build = os.path.dirname(binary)
    while not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
        if build == os.path.dirname(build):
            raise CannotTell("no CMake build directory (with CMakeCache.txt) above it: cannot "
                             "read how it was compiled")
        build = os.path.dirname(build)
    return build


def read_cache(build):
    """CMakeCache.txt's entries, by name without their type."""
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8",
              errors="replace") as lines:
        for line in lines:
            name, _, value = line.rstrip("\n").partition("=")
            cache[name.partition(":")[0]] = value
    return cache


def linked_objects(build, cache, binary):
    """The objects that build.ninja links into the binary, directly or through
    its libraries."""
    if not os.path.isfile(os.path.join(build, "build.ninja")):
        raise CannotTell("its build %s was not generated for Ninja, whose build.ninja tells "
                         "which objects it links; configure it with -G Ninja" % build)
    ninja = cache.get("CMAKE_MAKE_PROGRAM") or "ninja"
    target = os.path.relpath(binary, build)
    inputs = subprocess.run([ninja, "-C", build, "-t", "inputs", target], capture_output=True,
                            text=True, check=False)
    if inputs.returncode != 0:
        raise CannotTell("%s cannot list what %s links: %s"
                         % (ninja, target, (inputs.stderr or inputs.stdout).strip()))
    objects = sorted({os.path.normpath(os.path.join(build, path))
                      for path in inputs.stdout.splitlines() if path.endswith(".o")})
    if not objects:
        raise CannotTell("build.ninja of %s links no object into %s" % (build, target))
    return objects


def compile_commands(build):
    """Each compiled object's (source, arguments), by the object's real path."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(path):
        raise CannotTell("its build %s has no compile_commands.json; configure it again "
                         "(cmake -S . -B %s) to have CMake write it" % (build, build))
    with open(path, encoding="utf-8") as data:
        entries = json.load(data)
    compiled = {}
    for entry in entries:
        args = entry.get("arguments") or shlex.split(entry["command"])
        output = output_of(args) or entry.get("output")
        if output:
            path = os.path.normpath(os.path.join(entry["directory"], output))
            compiled[os.path.realpath(path)] = (entry["file"], args)
    return compiled


def output_of(args):
    """The file that -o names, or None."""
    output = None
    for i, arg in enumerate(args):
        if arg == "-o" and i + 1 < len(args):
            output = args[i + 1]
        elif arg.startswith("-o") and len(arg) > 2:
            output = arg[2:]
    return output


# Reading a command line


def passed_to_preprocessor(arg):
    """The options that a -Wp,OPTION,... argument hands to the preprocessor."""
    return arg.split(",")[1:] if arg.startswith("-Wp,") else []


def response_file(args):
    """The first @FILE among the arguments (the compiler's own or those handed
    to the preprocessor), or None."""
    for arg in args[1:]:
        for option in [arg] + passed_to_preprocessor(arg):
            if option.startswith("@"):
                return option
    return None


def split_arguments(args):
    """The compiler's own arguments, and the options handed on to the
    preprocessor through -Wp and -Xpreprocessor as (option, given) pairs,
    where `given` is how the option was written; each in their order. What
    -Xassembler and -Xlinker hand on is the assembler's or the linker's, in
    neither."""
    own, preprocessor = [], []
    arguments = iter(args[1:])
    for arg in arguments:
        if arg in ("-Xpreprocessor", "-Xassembler", "-Xlinker"):
            handed_on = next(arguments, None)
            if arg == "-Xpreprocessor" and handed_on is not None:
                preprocessor.append((handed_on, "-Xpreprocessor " + handed_on))
        elif arg.startswith("-Wp,"):
            preprocessor.extend((option, arg) for option in passed_to_preprocessor(arg))
        else:
            own.append(arg)
    return own, preprocessor


def macro_options(args):
    """The -D and -U options as (option, given) pairs, in the order the
    preprocessor applies them: those of the command line, then those handed
    on to it. A split "-D NAME" counts as -DNAME; `given` is how an option
    handed on was written, None for the others."""
    own, handed_on = split_arguments(args)
    return joined_macro_options([(arg, None) for arg in own]) + joined_macro_options(handed_on)


def joined_macro_options(options):
    """The -D and -U options among (option, given) pairs, a "-D" "NAME" pair
    joined into -DNAME."""
    joined = []
    i = 0
    while i < len(options):
        option, given = options[i]
        if option in ("-D", "-U") and i + 1 < len(options):
            name, name_given = options[i + 1]
            if given is not None and name_given != given:
                given += " " + name_given
            joined.append((option + name, given))
            i += 2
            continue
        if option.startswith(("-D", "-U")):
            joined.append((option, given))
        i += 1
    return joined


def last_option(args, test):
    """The last of the compiler's own arguments that `test` accepts, or None."""
    found = None
    for arg in split_arguments(args)[0]:
        if test(arg):
            found = arg
    return found


def shown_option(option, given):
    return option if given is None or given == option else "%s (given as %s)" % (option, given)


# The protections


def pie_problem(args):
    last = last_option(args, lambda arg: arg.lstrip("-").replace("fno-", "f")
                       in ("fPIE", "fpie", "fPIC", "fpic"))
    if last is None:
        return "compiled without -fPIE or -fPIC"
    if "fno-" in last:
        return "compiled with %s, not -fPIE or -fPIC" % last
    return None


def stack_protector_problem(args):
    last = last_option(args, lambda arg: arg.startswith("-fstack-protector")
                       or arg == "-fno-stack-protector")
    if last is None:
        return "compiled without -fstack-protector-strong"
    if last not in ("-fstack-protector-strong", "-fstack-protector-all"):
        return "compiled with %s, not -fstack-protector-strong" % last
    return None


OPTIMISATION = re.compile(r"-O(\d*|s|z|g|fast)")


def optimisation(args):
    """The -O option that decides how far the compiler optimises, as an
    (option, given) pair: the last of its own (given None), else the last one
    handed to the preprocessor (given as written), which gcc then applies as
    its own; (None, None) when there is neither, the default being -O0."""
    own, handed_on = split_arguments(args)
    for options in ([(arg, None) for arg in own], handed_on):
        found = [pair for pair in options if OPTIMISATION.fullmatch(pair[0])]
        if found:
            return found[-1]
    return None, None


def optimises(option):
    return option is not None and not (option[2:].isdigit() and int(option[2:]) == 0)


def fortify_problem(args):
    level, shown = fortify_level(args)
    if shown is None:
        return "compiled without -D_FORTIFY_SOURCE=2"
    if level < 2:
        return "compiled with %s, not -D_FORTIFY_SOURCE=2" % shown
    option, given = optimisation(args)
    if option is None:
        return "compiled without optimisation (no -O option), so _FORTIFY_SOURCE does nothing"
    if not optimises(option):
        return "compiled without optimisation (%s), so _FORTIFY_SOURCE does nothing" % (
            given or option)
    if given is not None:
        return ("optimised only by %s, which this check does not count: give the -O option on "
                "the compiler's own command line" % given)
    return None


def fortify_level(args):
    """The level the last -D or -U of _FORTIFY_SOURCE leaves (0 when undefined)
    and that option as shown in a report (None when there is none)."""
    last = None
    for option, given in macro_options(args):
        if option == "-U_FORTIFY_SOURCE" or option.split("=")[0] == "-D_FORTIFY_SOURCE":
            last = (option, given)
    if last is None:
        return 0, None
    option, given = last
    value = option.partition("=")[2] or "1"
    level = int(value) if option.startswith("-D") and value.isdigit() else 0
    return level, shown_option(option, given)


# A protection: its name, what it asks of an object (as the summary says it),
# what the objects that pass show, and the function that finds what an
# object's arguments lack (None when nothing).
Rule = collections.namedtuple("Rule", "name wanted passing problem")
PIE = Rule("PIE", "-fPIE or -fPIC", "-fPIE or -fPIC", pie_problem)
STACK_PROTECTOR = Rule("stack protector", "-fstack-protector-strong",
                       "-fstack-protector-strong", stack_protector_problem)
FORTIFY = Rule("FORTIFY", "-D_FORTIFY_SOURCE=2", "-D_FORTIFY_SOURCE=2, optimised",
               fortify_problem)


# The report


def counted(objects):
    return "%d object%s" % (len(objects), "" if len(objects) == 1 else "s")


def report(asked, compiled, shown):
    """Prints each rule's findings over the objects it is asked of, given as
    (rule, objects) pairs; True if all passed."""
    passed = True
    for rule, objects in asked:
        lacking = []
        for obj in objects:
            if os.path.realpath(obj) not in compiled:
                lacking.append("%s: not in compile_commands.json, so how it was compiled is "
                               "unknown" % shown(obj))
                continue
            source, args = compiled[os.path.realpath(obj)]
            problem = rule.problem(args)
            if problem:
                lacking.append("%s: %s" % (shown(source), problem))
        if lacking:
            passed = False
            for line in lacking:
                print("%s\t0\t%s" % (rule.name, line))
        else:
            print("%s\t1\t%s compiled with %s" % (rule.name, counted(objects), rule.passing))
    return passed


def asked_for_fortify(objects, compiled, build_type):
    """The objects FORTIFY is asked of: in an optimised build type all, in any
    other those that are optimised all the same (by CMAKE_CXX_FLAGS, say), or
    whose compilation is unknown. The build type's name alone tells nothing
    of how an object was compiled."""
    if build_type.lower() in OPTIMISED_BUILD_TYPES:
        return objects
    return [obj for obj in objects if os.path.realpath(obj) not in compiled
            or optimises(optimisation(compiled[os.path.realpath(obj)][1])[0])]


def refuse_response_files(objects, compiled, shown):
    for obj in objects:
        source, args = compiled.get(os.path.realpath(obj), (None, []))
        found = response_file(args)
        if found:
            raise CannotTell("%s: compiled with options from the response file %s, which this "
                             "check does not read, so how it was compiled is unknown"
                             % (shown(source), found))


def check(binary):
    build = build_directory(binary)
    cache = read_cache(build)
    source_dir = cache.get("CMAKE_HOME_DIRECTORY", "")
    build_type = cache.get("CMAKE_BUILD_TYPE", "")
    objects = linked_objects(build, cache, binary)
    compiled = compile_commands(build)

    def shown(path):
        """A path inside the source tree relative to it, any other as it is."""
        if source_dir and os.path.commonpath([source_dir, path]) == source_dir:
            return os.path.relpath(path, source_dir)
        return path

    refuse_response_files(objects, compiled, shown)
    fortified = asked_for_fortify(objects, compiled, build_type)
    asked = [(PIE, objects), (STACK_PROTECTOR, objects)]
    if fortified:
        asked.append((FORTIFY, fortified))
    passed = report(asked, compiled, shown)
    if not fortified:
        print("not required\tFORTIFY\t%s" % ("a %s build" % build_type if build_type
                                              else "a build without a build type"))
    if passed:
        wanted = [rule.wanted for rule, of in asked if len(of) == len(objects)]
        summary = "%s compiled with %s" % (counted(objects), ", ".join(wanted))
        if 0 < len(fortified) < len(objects):
            summary += "; %d of them optimised, with %s" % (len(fortified), FORTIFY.wanted)
        print("summary\t%s" % summary)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: %s BINARY\n" % sys.argv[0])
        return 2
    try:
        check(os.path.realpath(sys.argv[1]))
    except CannotTell as reason:
        sys.stderr.write("check-hardening: %s: %s\n" % (sys.argv[1], reason))
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
