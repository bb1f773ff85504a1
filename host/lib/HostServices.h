// The C entry points of every service the host offers the module: the basic
// suite, the interaction and utility callbacks, and the suites behind them.
// Many of these functions carry no reference to their host, so each host
// takes one of a fixed number of slots, each with its own copies of them.
#pragma once

#include "host/lib/HostState.h"

namespace Tavrolin::Fill {

class HostServices {
public:
    static constexpr int kSlots = 32;

    // Takes a free slot for `state` and fills its suite tables, its utility
    // callbacks and in_data's callbacks, effect_ref and basic suite. Throws
    // HostError when every slot is taken.
    explicit HostServices(HostState& state);
    // Frees the slot: a late call through this host's tables finds no host
    // and fails instead of touching freed state.
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

private:
    int mSlot = -1;
};

} // namespace Tavrolin::Fill
