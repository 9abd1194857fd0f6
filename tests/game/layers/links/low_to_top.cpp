// A bottom folder that calls the top.
int TopValue();

int LowTwice() {
  return TopValue();
}
