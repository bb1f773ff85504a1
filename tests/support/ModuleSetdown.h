#pragma once

// Kept for the programs that include it: the set-down at the end of a program
// lives with the rest of the module's once-per-process handling.
#include "support/SharedModule.h"
