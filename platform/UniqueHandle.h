#pragma once
// The handle owners live in base/; this name stays until its last user moves.
#include "base/UniqueHandle.h"

using base::UniqueHandle;
