// The screen size lives in the core (input and the UI read it too).
#pragma once

#include "engine/core/screen.h"
