// A second object for the fixture, built into a library of its own with one
// protection turned off. It has no array and calls no libc function, so it
// leaves no mark in the binary either way: only the record of how it was
// compiled shows what it lacks, while main's marks make the binary look
// hardened.
int hardening_fixture_part(int value);

int hardening_fixture_part(int value) { return value * 3 + 1; }
