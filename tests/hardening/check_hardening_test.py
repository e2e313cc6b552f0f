"""scripts/check-hardening.sh against the built tool, which must pass, and
against a small program built with every protection and without each one in
turn: each must pass or fail naming exactly what it lacks, and why.

Run by CTest with DHCPRC_EXE and FIXTURE_DIR set; standard library only.
"""

import os
import subprocess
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
]


def check(binary):
    done = subprocess.run(["bash", CHECK, binary], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


class CheckHardening(unittest.TestCase):
    def test_tool_is_hardened(self):
        binary = os.environ["DHCPRC_EXE"]
        code, out, err = check(binary)
        self.assertEqual((code, err), (0, ""), out)
        self.assertIn(binary + ": PIE, full RELRO, stack protector, FORTIFY (__", out)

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


if __name__ == "__main__":
    unittest.main()
