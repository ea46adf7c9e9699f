#pragma once

#include <cstddef>

namespace kiv {

// One stereo bus as an effect sees it. Inputs and outputs may share memory.
template <class Sample>
struct AudioBus {
    bool silent = false;
    Sample** channels = nullptr;
    std::size_t channelCount = 0;
};

} // namespace kiv
