// How tqfill's commands say that something went wrong. main turns each kind
// into its message and exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace Tavrolin::Fill::Cli {

constexpr int kExitDone = 0;
// The effect could not be set up or render.
constexpr int kExitEffectFailed = 1;
// A wrong argument, an input that cannot be read, an output that cannot be
// written.
constexpr int kExitUsage = 2;

// A mistake in what the user asked for: a wrong option, name or value. The
// message is followed by a hint at the command's --help; exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An input that cannot be read or an output that cannot be written (the
// module included). Not a mistake of the command line, so no hint; exit
// status 2.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The effect could not be set up or render; what the module printed is shown
// with the message; exit status 1.
class EffectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws `e` again as the same kind of error (any other kind as a
// runtime_error), its message followed by `more`: for a second failure found
// while the first was being handled, so that neither reason is lost.
[[noreturn]] inline void RethrowAdding(const std::exception& e, const std::string& more) {
    const std::string message = e.what() + more;
    if (dynamic_cast<const UsageError*>(&e)) throw UsageError(message);
    if (dynamic_cast<const FileError*>(&e)) throw FileError(message);
    if (dynamic_cast<const EffectError*>(&e)) throw EffectError(message);
    throw std::runtime_error(message);
}

} // namespace Tavrolin::Fill::Cli
