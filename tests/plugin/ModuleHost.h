#pragma once

// The module's helpers of the plugin tests (LoadModule, SetUpModule) are the
// shared ones of every test program.
#include "support/SharedModule.h"
