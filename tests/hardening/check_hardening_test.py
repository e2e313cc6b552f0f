"""scripts/check-hardening.sh against the built tool, which must pass, and
against a small program built with every protection and without each one in
turn: each must pass or fail naming exactly what it lacks, and why.

Run by CTest with DHCPRC_EXE and FIXTURE_DIR set; standard library only.
"""

import contextlib
import os
import shutil
import subprocess
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-hardening.sh")

# fixture, what the check must say it lacks, a reason that must be printed
CASES = [
    ("hardening_fixture", [], "PIE, full RELRO, stack protector, FORTIFY (__snprintf_chk)"),
    ("hardening_fixture_no_pie", ["PIE"], "ELF type EXEC, not DYN"),
    ("hardening_fixture_lazy", ["full RELRO"], "no BIND_NOW or FLAGS_1 NOW (partial RELRO)"),
    ("hardening_fixture_no_relro", ["full RELRO"], "immediate binding but no GNU_RELRO segment"),
    ("hardening_fixture_no_ssp", ["stack protector"], "no reference to __stack_chk_fail"),
    ("hardening_fixture_no_fortify", ["FORTIFY"], "no fortified __*_chk function referenced"),
    ("hardening_fixture_plain", ["PIE", "full RELRO", "stack protector", "FORTIFY"],
     "no GNU_RELRO segment, no immediate binding"),
    # -fstack-protector guards main's array as -strong does: only the
    # compile command tells them apart.
    ("hardening_fixture_weak_ssp", ["stack protector"],
     "tests/hardening/hardening_fixture.cpp: compiled with -fstack-protector,"
     " not -fstack-protector-strong"),
    # One object of a library lacks a protection that main's marks in the
    # binary seem to show; the build's compile commands name its source.
    ("hardening_fixture_part_weak_ssp", ["stack protector"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -fstack-protector,"
     " not -fstack-protector-strong"),
    ("hardening_fixture_part_no_fortify", ["FORTIFY"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -U_FORTIFY_SOURCE,"
     " not -D_FORTIFY_SOURCE=2"),
    ("hardening_fixture_part_no_pie", ["PIE"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -fno-PIE,"
     " not -fPIE or -fPIC"),
    # An optimised build type, but this object's last -O is -O0: glibc
    # fortifies nothing there, whatever _FORTIFY_SOURCE says.
    ("hardening_fixture_part_unoptimised", ["FORTIFY"],
     "tests/hardening/hardening_fixture_part.cpp: compiled without optimisation (-O0),"
     " so _FORTIFY_SOURCE does nothing"),
    # The preprocessor's options given in pieces; and one given through -Wp
    # before the hardening's -D, which the compiler still applies after it.
    ("hardening_fixture_part_wp_split_no_fortify", ["FORTIFY"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -U_FORTIFY_SOURCE"
     " (given as -Wp,-U,_FORTIFY_SOURCE), not -D_FORTIFY_SOURCE=2"),
    ("hardening_fixture_part_xpreprocessor_no_fortify", ["FORTIFY"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -U_FORTIFY_SOURCE"
     " (given as -Xpreprocessor -U -Xpreprocessor _FORTIFY_SOURCE), not -D_FORTIFY_SOURCE=2"),
    ("hardening_fixture_part_wp_first_no_fortify", ["FORTIFY"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -U_FORTIFY_SOURCE"
     " (given as -Wp,-U_FORTIFY_SOURCE), not -D_FORTIFY_SOURCE=2"),
    # An optimisation or code-generation option handed to the preprocessor
    # changes nothing of how the object is compiled.
    ("hardening_fixture_part_xpreprocessor_o2", ["FORTIFY"],
     "tests/hardening/hardening_fixture_part.cpp: compiled without optimisation (-O0),"
     " so _FORTIFY_SOURCE does nothing"),
    ("hardening_fixture_part_xpreprocessor_ssp", ["stack protector"],
     "tests/hardening/hardening_fixture_part.cpp: compiled with -fno-stack-protector,"
     " not -fstack-protector-strong"),
    ("hardening_fixture_part_xpreprocessor_o0", [], "; 2 objects compiled with"
     " -fPIE or -fPIC, -fstack-protector-strong, -D_FORTIFY_SOURCE=2"),
]


@contextlib.contextmanager
def built(build_type, flags=None):
    """The hardening fixture alone (tests/hardening/debug_build), configured
    with the build type and cache entries given and built in a directory of
    its own, with the build's own cmake, ninja and compiler; yields its
    binary."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "debug_build")
    cmake = os.environ["CMAKE_COMMAND"]
    entries = ["-D%s=%s" % entry for entry in sorted((flags or {}).items())]
    with tempfile.TemporaryDirectory() as build:
        for command in ([cmake, "-S", source, "-B", build, "-G", "Ninja",
                         "-DCMAKE_BUILD_TYPE=" + build_type,
                         "-DCMAKE_MAKE_PROGRAM=" + os.environ["CMAKE_MAKE_PROGRAM"],
                         "-DCMAKE_CXX_COMPILER=" + os.environ["CMAKE_CXX_COMPILER"]] + entries,
                        [cmake, "--build", build]):
            done = subprocess.run(command, capture_output=True, text=True, timeout=100)
            if done.returncode != 0:
                raise AssertionError("%s failed:\n%s%s" % (command, done.stdout, done.stderr))
        yield os.path.join(build, "hardening_fixture")


def check(binary):
    done = subprocess.run(["bash", CHECK, binary], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


class CheckHardening(unittest.TestCase):
    def test_tool_is_hardened(self):
        binary = os.environ["DHCPRC_EXE"]
        code, out, err = check(binary)
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn(binary + ": PIE, full RELRO, stack protector, FORTIFY (__", out)

    def test_tool_objects_are_its_own_and_its_libraries(self):
        # Every source of the tool and of the libraries it links, and nothing
        # else (no test object), is read and passes.
        repo = os.path.join(os.path.dirname(CHECK), "..")
        sources = [name for folder in ("foundry/standard", "foundry/security",
                                       "foundry/rconsole_base", "apps/util/dhcprc")
                   for name in os.listdir(os.path.join(repo, folder)) if name.endswith(".cpp")]
        code, out, err = check(os.environ["DHCPRC_EXE"])
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn("; %d objects compiled with -fPIE or -fPIC, -fstack-protector-strong, "
                      "-D_FORTIFY_SOURCE=2\n" % len(sources), out)

    def test_each_missing_protection_is_named(self):
        for name, missing, reason in CASES:
            with self.subTest(name):
                binary = os.path.join(os.environ["FIXTURE_DIR"], name)
                code, out, err = check(binary)
                self.assertIn(reason, out)
                if missing:
                    self.assertEqual(code, 1, out)
                    self.assertEqual(err, "check-hardening: %s lacks: %s\n"
                                     % (binary, ", ".join(missing)))
                else:
                    self.assertEqual((code, err), (0, ""), out)

    def test_debug_build_is_not_asked_for_fortify(self):
        # glibc fortifies nothing unoptimised, so the build leaves
        # _FORTIFY_SOURCE out of a Debug build: with every other protection it
        # passes, and the check says that FORTIFY was not asked of it.
        with built("Debug") as binary:
            code, out, err = check(binary)
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(out, "check-hardening: %s: PIE, full RELRO, stack protector; FORTIFY not"
                         " required of a Debug build; 1 object compiled with -fPIE or -fPIC,"
                         " -fstack-protector-strong\n" % binary)

    def test_optimised_object_is_asked_for_fortify_whatever_the_build_type(self):
        # Build types the project does not fortify, with flags that optimise
        # all the same (as distribution packaging configures a "None" build):
        # what the object is decides, not what the build type is called.
        # Both the object and the binary's mark show it unfortified.
        unfortified = ("tests/hardening/hardening_fixture.cpp: compiled without"
                       " -D_FORTIFY_SOURCE=2", "no fortified __*_chk function referenced")
        # build type, its flags, what the check must say it lacks, what it must print
        rows = [
            ("None", {"CMAKE_CXX_FLAGS": "-O2"}, ["FORTIFY"], unfortified),
            ("Debug", {"CMAKE_CXX_FLAGS_DEBUG": "-O2 -g"}, ["FORTIFY"], unfortified),
            # gcc optimises by an -O handed to the preprocessor where the
            # command line has none of its own; the check does not count it.
            ("Debug", {"CMAKE_CXX_FLAGS_DEBUG": "-g -Xpreprocessor -O2 -D_FORTIFY_SOURCE=2"},
             ["FORTIFY"], ("ok       __snprintf_chk",
                           "tests/hardening/hardening_fixture.cpp: optimised only by -Xpreprocessor"
                           " -O2, which this check does not count: give the -O option on the"
                           " compiler's own command line")),
            ("None", {"CMAKE_CXX_FLAGS": "-O2 -D_FORTIFY_SOURCE=2"}, [],
             ("stack protector, FORTIFY (__snprintf_chk); 1 object compiled with -fPIE or -fPIC,"
              " -fstack-protector-strong, -D_FORTIFY_SOURCE=2\n",)),
        ]
        for build_type, flags, missing, lines in rows:
            with self.subTest(build_type=build_type, flags=flags), \
                    built(build_type, flags) as binary:
                code, out, err = check(binary)
                for line in lines:
                    self.assertIn(line, out)
                if missing:
                    self.assertEqual((code, err), (1, "check-hardening: %s lacks: %s\n"
                                                   % (binary, ", ".join(missing))), out)
                else:
                    self.assertEqual((code, err), (0, ""), out)

    def test_binary_outside_its_build_is_not_passed(self):
        # Its marks alone would pass; without its build nothing tells how its
        # objects were compiled.
        with tempfile.TemporaryDirectory() as directory:
            binary = shutil.copy(os.path.join(os.environ["FIXTURE_DIR"], "hardening_fixture"),
                                 directory)
            code, out, err = check(binary)
        self.assertEqual((code, out), (2, ""), err)
        self.assertIn("no CMake build directory (with CMakeCache.txt) above it", err)

    def test_response_file_is_not_passed(self):
        # The library object reads -U_FORTIFY_SOURCE from a response file,
        # which the check does not open: it cannot tell how it was compiled.
        binary = os.path.join(os.environ["FIXTURE_DIR"], "hardening_fixture_part_response_file")
        code, out, err = check(binary)
        self.assertEqual((code, out), (2, ""), err)
        self.assertIn(": tests/hardening/hardening_fixture_part.cpp: compiled with options from"
                      " the response file @", err)


if __name__ == "__main__":
    unittest.main()
