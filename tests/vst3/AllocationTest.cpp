// Nothing in a block allocates: every operator new of the process is counted
// (the plug-in library's calls reach these replacements too).
#include <gtest/gtest.h>


#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/vst3/Probe.h"
#include "tests/support/AllocationCount.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::Module;

using kivtest::allocationsDuring;

TEST(Allocation, NoBlockAllocates)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    vst3host::RecordingHandler handler;
    handler.recording = false;
    plugin->prepare({48000.0, kSample32, 64, &handler});

    // The counter sees the library's allocations: saving state allocates.
    EXPECT_GT(allocationsDuring([&] { plugin->saveState(); }), 0);

    auto block = plugin->block<float>(64);
    auto wide = plugin->block<double>(64);
    for (int round = 0; round < 3; ++round) {
        // Pending edits, queued changes, controller ids, note events, a
        // latency change and a transport, all in one block.
        plugin->setNormalized(probe::gain, 0.1 * round);
        plugin->setNormalized(probe::latency, 0.1 + 0.1 * round);
        block.changes.clear();
        block.changes.add(probe::cutoff, 0.2 + 0.1 * round).add(0x4000, 0.7, 3).add(0x4003, 1.0, 4);
        block.events.events.clear();
        for (int i = 0; i < 40; ++i)
            block.events.noteOn(i, static_cast<int16>(40 + i), 0.5f);
        block.context = ProcessContext{};
        block.context->state = ProcessContext::kPlaying | ProcessContext::kTempoValid;
        block.context->tempo = 100.0;
        auto& data = block.prepare();
        EXPECT_EQ(allocationsDuring([&] { plugin->process(data); }), 0) << "round " << round;
        auto& wideData = wide.prepare();
        EXPECT_EQ(allocationsDuring([&] { plugin->process(wideData); }), 0) << "round " << round;
    }
    EXPECT_EQ(handler.restarts.load(), 3);
}

} // namespace
