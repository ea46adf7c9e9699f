#pragma once
// Channel buffers for ClapBlock::process, two per audio port, and the noise
// read in place by the first input port.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/support/Noise.h"

namespace bench {

struct Buffers {
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;

    Buffers(std::uint32_t channels, std::uint32_t frames) : storage(channels, std::vector<float>(frames, 0.0f))
    {
        for (auto& channel : storage)
            pointers.push_back(channel.data());
    }
};

// Points the first input port's two channels at the noise block at `position`;
// further input ports stay silent.
inline void readNoise(Buffers& in, std::uint32_t position)
{
    for (int ch = 0; ch < 2 && static_cast<std::size_t>(ch) < in.pointers.size(); ++ch)
        in.pointers[static_cast<std::size_t>(ch)] = const_cast<float*>(kivbench::noise<float>(ch).data()) + position;
}

} // namespace bench
