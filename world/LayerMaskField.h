#pragma once
// The layer mask type moved to the engine layer, where cameras use it too.
#include "platform/core/LayerMask.h"
