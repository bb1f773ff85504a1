// Why a host service failed, for the message of the command it ends.
#pragma once

#include <string>
#include <utility>

#include "sdk/PFTypes.h"

namespace Tavrolin::Fill {

// A failing service throws its error code, which is all a code can carry:
// the words go beside it, per thread, for the command's catch to take.
inline thread_local std::string tFailureCause;

// Notes which service or step failed and throws `code`.
[[noreturn]] inline void FailWith(PF_Err code, std::string cause) {
    tFailureCause = std::move(cause);
    throw code;
}

// The cause noted last on this thread, and forgets it; empty when none was.
inline std::string TakeFailureCause() {
    std::string cause;
    cause.swap(tFailureCause);
    return cause;
}

} // namespace Tavrolin::Fill
