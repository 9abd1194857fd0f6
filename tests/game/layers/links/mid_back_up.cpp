// A middle folder that calls back up to the high one.
int HighValue();

int MidValue() {
  return HighValue() - 1;
}
