#pragma once

#include <cstddef>

namespace kiv::vst3 {

// One stereo bus as the adapter announces it. The active flag is the host's
// last activateBus; processing does not depend on it.
struct Bus {
    const char* name;
    std::size_t nameLength; // bytes, without the terminating zero
    bool active;
};

} // namespace kiv::vst3
