// One thread sets parameters through the edit controller, loads and saves
// states and reads values and texts (the host's main thread) while another
// processes blocks with parameter changes (the audio thread). Under
// ThreadSanitizer this finds unguarded sharing between the two; in every build
// the audio thread must stay off the heap throughout.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "tests/realtime/Noise.h"
#include "tests/realtime/Vst3Rig.h"
#include "tests/support/Bundles.h"

namespace realtime {
namespace {

using Steinberg::Vst::ParameterInfo;

class Vst3Stress : public ::testing::TestWithParam<std::string> {};

TEST_P(Vst3Stress, ControllerEditsAndStateLoadsWhileBlocksRun)
{
    Vst3Rig rig(GetParam(), Steinberg::Vst::kSample64);
    std::mt19937 random(17);
    const auto stateA = rig.randomState(random);
    const auto stateB = rig.randomState(random);
    rig.prepare(48000.0);

    // Both sides run until each has done its share, so they overlap.
    constexpr int blocks = 600;
    constexpr int rounds = 60;
    std::atomic<int> roundsDone{0};
    std::atomic<bool> audioDone{false};
    std::string audioFailure;

    std::thread audio([&] {
        std::mt19937 audioRandom(19);
        for (int block = 0; audioFailure.empty() && (block < blocks || roundsDone.load() < rounds); ++block) {
            const ParameterInfo& p = rig.params[audioRandom() % rig.params.size()];
            rig.change(p.id, randomValue(p, audioRandom));
            audioFailure = rig.process(64);
        }
        audioDone = true;
    });

    for (int i = 0; !audioDone.load(); ++i) {
        for (const ParameterInfo& p : rig.params) {
            rig.setNormalized(p.id, randomValue(p, random));
            rig.instance->text(p.id, rig.instance->normalized(p.id));
        }
        rig.loadState(i % 2 ? stateA : stateB);
        rig.saveState();
        roundsDone = i + 1;
    }
    audio.join();
    EXPECT_TRUE(audioFailure.empty()) << "on the audio thread while the main thread edited: " << audioFailure;
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst3Stress, ::testing::ValuesIn(kivtest::builtPlugins()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace realtime
