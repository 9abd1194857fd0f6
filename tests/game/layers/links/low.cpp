// A call inside the bottom folder.
int LowValue();

int LowTwice() {
  return 2 * LowValue();
}
