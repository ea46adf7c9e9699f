#pragma once
// Reading the test effect's "Probe" readouts through a real block.

#include <memory>
#include <vector>

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "tests/hosts/vst3/Vst3Host.h"

namespace probe {

// The test effect's parameter ids.
enum Id : Steinberg::Vst::ParamID { gain = 0, cutoff = 1, mix = 2, probe = 3, bypass = 4, latency = 5, wide = 300 };

// Normalised values of the Probe list.
constexpr double pass = 0.0;
constexpr double changesMode = 1.0 / 3;
constexpr double transportMode = 2.0 / 3;
constexpr double eventsMode = 1.0;

// Runs one 32-frame block and returns the ids of the parameterChanged calls
// the effect saw since the previous block, in order (Probe must be Changes).
inline std::vector<int> changes(vst3host::Instance& plugin, vst3host::Block<float>* prepared = nullptr)
{
    vst3host::Block<float> own = plugin.block<float>(32);
    vst3host::Block<float>& block = prepared != nullptr ? *prepared : own;
    plugin.process(block);
    std::vector<int> ids;
    const int count = static_cast<int>(block.out(0, 1)[0]);
    for (int i = 0; i < count && i < block.frames; ++i)
        ids.push_back(static_cast<int>(block.out(0, 0)[i]));
    return ids;
}

// A prepared instance of the test effect from `module`, its Probe on Changes
// and the report of its first block read: each later block reports the
// parameterChanged calls since the one before.
inline std::unique_ptr<vst3host::Instance> probingChanges(const vst3host::Module& module)
{
    auto plugin = module.createInstance();
    plugin->prepare();
    plugin->setNormalized(probe, changesMode);
    changes(*plugin);
    return plugin;
}

} // namespace probe
