// Screen is defined in engine/core/screen.cpp.
#include "engine/render/screen.h"
