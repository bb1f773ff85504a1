#pragma once

// The process-wide table of temporary files being written, so that none
// outlives an interrupt: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (and
// exit()) remove every live one before the process ends as the signal says.
//
// A slot is reserved, given its name before the file is made, and released
// once the file is renamed away or removed. Any thread may use the table.

#include <string>

namespace Tavrolin::Fill {

// A slot for a temporary, -1 when all are taken. The first call installs
// the signal handlers.
int ReserveTemporarySlot();

// Lists `name` (shorter than PATH_MAX) in `slot`. Called before the file is
// made, so that no moment is left in which it exists unlisted.
void PublishTemporary(int slot, const std::string& name);

// Frees `slot` (nothing for -1): its file is gone or no longer temporary.
void ReleaseTemporarySlot(int slot);

// Removes every live temporary file now. Async-signal-safe: for a signal
// handler of the program's own that ends the process.
void RemoveLiveTemporaries();

// How many temporaries are live (for tests).
int LiveTemporaryCount();

} // namespace Tavrolin::Fill
