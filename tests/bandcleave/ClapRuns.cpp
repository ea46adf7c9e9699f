/*
 * Runs a stereo signal through the CLAP build of twBandcleave in a single block and returns the
 * samples written to each of its three output ports. This lets tests compare the CLAP output with
 * other host runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/bandcleave/HostRuns.h"
#include "tests/bandcleave/Paths.h"
#include "tests/hosts/clap/ClapHost.h"

namespace BandcleaveTest {

BusOutputs runClap(const Mode& mode, double rate, const std::vector<double>& left, const std::vector<double>& right)
{
    BusOutputs result;
    kivtest::ClapHost host;
    // On failure the test is marked failed and an empty result is returned.
    if (!host.load(bandcleavePaths::clap) || !host.create() || !host.activate(rate)) {
        ADD_FAILURE() << "cannot load, create or activate " << bandcleavePaths::clap;
        return result;
    }
    kivtest::EventList events;
    // When three bands are off, the second split is set to log2 of 22000.
    events.paramValue(2, mode.order4 ? 1.0 : 0.0)
        .paramValue(0, storedSplit(mode.split1))
        .paramValue(1, mode.threeBand ? storedSplit(mode.split2) : std::log2(22000.0f));

    const auto frames = static_cast<std::uint32_t>(left.size());
    kivtest::Audio in = kivtest::stereoPorts(1, frames);
    // Outputs start as NaN so that any sample the plug-in leaves unwritten shows in the
    // comparison.
    kivtest::Audio out = kivtest::stereoPorts(3, frames, std::numeric_limits<float>::quiet_NaN());
    for (std::uint32_t i = 0; i < frames; ++i) {
        in[0].channels[0][i] = static_cast<float>(left[i]);
        in[0].channels[1][i] = static_cast<float>(right[i]);
    }
    kivtest::OutputEvents reported;
    kivtest::PreparedBlock block(in, out, events, reported, nullptr, frames);
    EXPECT_EQ(host.plugin()->process(host.plugin(), block.get()), CLAP_PROCESS_CONTINUE);
    EXPECT_FALSE(block.guardTouched());
    for (int bus = 0; bus < 3; ++bus) {
        // A zero mask means no channel is flagged constant, so every sample counts.
        EXPECT_EQ(block.get()->audio_outputs[bus].constant_mask, 0u) << "port " << bus;
        for (int c = 0; c < 2; ++c)
            result[bus][c].assign(out[bus].channels[c].begin(), out[bus].channels[c].end());
    }
    return result;
}

} // namespace BandcleaveTest
