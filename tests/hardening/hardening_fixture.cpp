// The smallest program that each protection leaves a mark in: snprintf into
// a buffer of known size (fortified: __snprintf_chk) and a local array whose
// address escapes (guarded by -fstack-protector-strong). Built with every
// protection and without each one in turn, it shows whether
// scripts/check-hardening.sh names what a binary lacks. Some variants also
// link a second object (hardening_fixture_part.cpp) that lacks a protection.
#include <cstdio>

#ifdef HARDENING_FIXTURE_PART
int hardening_fixture_part(int value);
#endif

int main(int argc, char** argv) {
  char line[32];
  std::snprintf(line, sizeof line, "%d %s", argc, argv[0]);
  std::puts(line);
#ifdef HARDENING_FIXTURE_PART
  return hardening_fixture_part(argc) > 0 ? 0 : 1;
#else
  return 0;
#endif
}
