// The bottom folder of the link check's fixture; it calls the C library, which no folder defines.
#include <cstdlib>

int LowValue() {
  return std::abs(-1);
}
