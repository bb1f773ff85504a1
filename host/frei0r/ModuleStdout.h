// Keeps what the effect module prints (its OpenGL banner, shader and frame
// buffer messages) away from the standard output of the process it is a guest
// in: a host may be writing video there.
//
// `tqfill` points descriptor 1 elsewhere while the module works, which is
// right for a program that owns its process. Here another thread of the host
// may write to standard output at any moment, so nothing process-wide is
// touched: the module's own references to standard output (the slots its
// dynamic relocations filled for printf, puts, putchar, vprintf, the stdout
// stream and std::cout) are pointed at a sink of ours. Only calls made from
// the module's code are diverted; the host's stay as they were.
#pragma once

#include <string>

namespace Tavrolin::Fill::Frei0r {

// Diverts the module loaded as `handle` (from dlopen). False with the reason
// in `error` when its relocations cannot be read or rewritten; then nothing is
// half done that could reach the host's output through us.
bool DivertModuleStdout(void* handle, std::string& error);

// What the module printed since the last call (at most the last 64 KiB), and
// forgets it.
std::string TakeModuleOutput();

} // namespace Tavrolin::Fill::Frei0r
