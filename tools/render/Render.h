#pragma once
// The offline processing loop: a whole input through one plug-in instance.

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/render/AudioFile.h"
#include "tests/hosts/clap/ClapInstance.h"

namespace render {

using kivtest::ClapInstance;
using kivtest::ParamInfo;

struct RenderSettings {
    std::vector<std::pair<const ParamInfo*, double>> values; // applied before the first block's audio
    std::uint32_t blockSize = 512;
    double tailSeconds = 0.0;
    double tempo = 120.0;
};

struct RenderResult {
    Audio output;              // two channels per output port
    double cpuSeconds = 0.0;   // process CPU time of the block loop alone
    std::uint32_t latency = 0; // what the plug-in reports after the render
};

// Activates the instance at the input's rate, processes every block with
// flush-to-zero on and deactivates it again. A mono input feeds both channels
// of the first input port; further ports get silence.
RenderResult renderThrough(ClapInstance& instance, const Audio& input, const RenderSettings& settings);

} // namespace render
