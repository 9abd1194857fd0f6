// The top calls every folder.
int HighValue();
int LowValue();

int TopValue() {
  return HighValue() + LowValue();
}
