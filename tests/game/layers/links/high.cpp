// A call down to the middle folder.
int MidValue();

int HighValue() {
  return MidValue() + 1;
}
