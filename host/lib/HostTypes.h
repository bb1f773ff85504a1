// Small types the host's pieces and its users share.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "sdk/PFTypes.h"

namespace Tavrolin::Fill {

// Whatever the host refuses to do for its caller (not for the module, which
// gets error codes).
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a script run through the utility suite gives back.
struct ScriptResult {
    std::optional<std::string> result = std::string(); // nullopt: no result handle
    std::optional<std::string> error; // nullopt: no error handle
    A_Err code = A_Err_NONE;
};

} // namespace Tavrolin::Fill
