// A call down to the bottom folder.
int LowTwice();

int MidValue() {
  return LowTwice() + 1;
}
