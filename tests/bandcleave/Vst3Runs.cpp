/*
 * Runs the crossover through the VST3 test host on one stereo signal and collects its three stereo
 * output buses. A Mode becomes three normalized parameter values, the whole input goes through as
 * a single block of 32- or 64-bit samples, and runVst3 picks the sample type at run time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/bandcleave/HostRuns.h"
#include "tests/bandcleave/Paths.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace BandcleaveTest {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

template <class Sample>
BusOutputs run(const Mode& mode, double rate, const std::vector<double>& left, const std::vector<double>& right)
{
    vst3host::Module module(bandcleavePaths::vst3);
    auto plugin = module.createInstance();
    // The setup asks for the sample size that matches Sample, so the double run uses 64-bit
    // buffers from input to output.
    plugin->prepare({rate, std::is_same_v<Sample, double> ? kSample64 : kSample32, 1024, nullptr});
    plugin->setNormalized(2, mode.order4 ? 1.0 : 0.0);
    plugin->setNormalized(0, normalizedSplit(mode.split1));
    // In two-band mode the second split is set to the top of its normalized range.
    plugin->setNormalized(1, mode.threeBand ? normalizedSplit(mode.split2) : 1.0);

    const auto frames = static_cast<int32>(left.size());
    auto block = plugin->block<Sample>(frames);
    for (int32 i = 0; i < frames; ++i) {
        block.in(0, 0)[i] = static_cast<Sample>(left[i]);
        block.in(0, 1)[i] = static_cast<Sample>(right[i]);
    }
    for (int bus = 0; bus < 3; ++bus)
        for (int c = 0; c < 2; ++c)
            std::fill(block.out(bus, c), block.out(bus, c) + frames, std::numeric_limits<Sample>::quiet_NaN());
    EXPECT_EQ(plugin->process(block), kResultOk);

    BusOutputs out;
    for (int bus = 0; bus < 3; ++bus) {
        // A nonzero silence flag on any bus fails the run, since each bus should carry signal for
        // the comparisons.
        EXPECT_EQ(block.hostOutputs[bus].silenceFlags, 0u) << "bus " << bus;
        for (int c = 0; c < 2; ++c)
            out[bus][c].assign(block.out(bus, c), block.out(bus, c) + frames);
    }
    return out;
}

} // namespace

BusOutputs runVst3(bool doublePrecision, const Mode& mode, double rate, const std::vector<double>& left,
                   const std::vector<double>& right)
{
    return doublePrecision ? run<double>(mode, rate, left, right) : run<float>(mode, rate, left, right);
}

} // namespace BandcleaveTest
