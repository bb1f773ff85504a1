#pragma once

// What the sweep and the soak need around the module that a real host has:
// a GL context of its own current on the rendering thread, standard output
// kept for the program's report while the module's prints go nowhere, and
// the process's resident memory and open descriptors.

#include <cstdarg>
#include <string>

namespace Tavrolin::Fill::Sweep {

// Makes a GL context of the host's own current on this thread (created on
// the first call); returns it, or null with the reason in `error`. Create it
// after the module's first frame on this thread: LeakSanitizer misreads the
// driver's thread-local storage at exit the other way round.
void* hostContext(std::string& error);

// The largest layer side the driver takes (textures and renderbuffers), read
// in the host's context; 0 when none is current.
int glSideLimit();

// From construction on, descriptor 1 goes to /dev/null (the module's banner
// and messages) and say() writes to the standard output the program started with.
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The descriptor say() writes to, for a signal handler's write().
    int fd() const { return mFd; }

private:
    int mFd = -1;
};

// Resident memory in KiB and the number of open descriptors of this process.
long residentKiB();
int openDescriptors();

} // namespace Tavrolin::Fill::Sweep
