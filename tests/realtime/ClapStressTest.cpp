// One thread loads states and reads parameter values and texts (the host's
// main thread) while another processes blocks with parameter events (the audio
// thread). Under ThreadSanitizer this finds unguarded sharing between the two;
// in every build the audio thread must stay off the heap throughout.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "tests/realtime/ClapRig.h"
#include "tests/realtime/Noise.h"
#include "tests/support/Bundles.h"

namespace realtime {
namespace {

class ClapStress : public ::testing::TestWithParam<std::string> {};

TEST_P(ClapStress, StateLoadsAndReadsWhileBlocksRun)
{
    ClapRig rig(GetParam());
    std::mt19937 random(11);
    const auto stateA = rig.randomState(random);
    const auto stateB = rig.randomState(random);
    rig.activate(48000.0);

    // Both sides run until each has done its share, so they overlap.
    constexpr int blocks = 600;
    constexpr int loads = 60;
    std::atomic<int> loadsDone{0};
    std::atomic<bool> audioDone{false};
    std::string audioFailure;

    std::thread audio([&] {
        std::mt19937 audioRandom(13);
        for (int block = 0; audioFailure.empty() && (block < blocks || loadsDone.load() < loads); ++block) {
            kivtest::EventList events;
            const clap_param_info& p = rig.params[audioRandom() % rig.params.size()];
            events.paramValue(p.id, randomValue(p, audioRandom), p.cookie);
            audioFailure = rig.process(events, 64);
        }
        audioDone = true;
    });

    for (int i = 0; !audioDone.load(); ++i) {
        rig.loadState(i % 2 ? stateA : stateB);
        for (const clap_param_info& p : rig.params) {
            const auto value = rig.host.paramValue(p.id);
            ASSERT_TRUE(value.has_value());
            rig.host.valueToText(p.id, *value);
        }
        rig.saveState();
        loadsDone = i + 1;
    }
    audio.join();
    EXPECT_TRUE(audioFailure.empty()) << "on the audio thread while the main thread loaded states: " << audioFailure;
}

INSTANTIATE_TEST_SUITE_P(Plugins, ClapStress, ::testing::ValuesIn(kivtest::builtPlugins()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace realtime
