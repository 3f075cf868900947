// A unit with a warning in it: the build of the project's own code must refuse it
// (test build_fails_on_a_warning).
int Fixture() {
  int unused = 1;
  return 0;
}
