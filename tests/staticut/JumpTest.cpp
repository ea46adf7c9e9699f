// Cutoff jumps between blocks, as a stepped automation lane or a preset change
// makes them: full-scale stereo noise at 48 kHz through every 12 and 24 dB
// design, the cutoff moved at block boundaries, and the loudest output sample
// of every stretch held within +6 dB of the loudest that either cutoff plays
// on its own over the same input and stretch. Sections whose states did not fit
// their new coefficients cracked at up to 200 times the steady peak.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/staticut/Plugin.h"
#include "kiv/dsp/Random.h"
#include "tests/support/EffectHarness.h"

namespace {

using Staticut::Plugin;
using kivtest::Stereo;
using Runner = kivtest::EffectHarness<Plugin>;

constexpr std::size_t blockFrames = 256;
constexpr std::size_t stretch = 1024;
constexpr std::size_t frames = 48000;
// For near-silent settings: -40 dBFS.
constexpr double margin = 0.01;

struct Design {
    float type, order, edge;
};
const Design designs[] = {{0, 1, 0}, {0, 1, 1}, {0, 2, 0}, {0, 2, 1}, {1, 1, 0}, {1, 1, 1}, {1, 2, 0}, {1, 2, 1}};

// The cutoffs visited, each held `hold` blocks, over and over.
struct Jumps {
    std::vector<float> hz;
    std::size_t hold;
};
const Jumps jumps[] = {{{20000, 20, 1000, 20, 5000, 200, 20000, 1000}, 8}, {{20, 20000}, 1}, {{40, 12000}, 3}};

Stereo fullScaleNoise()
{
    kiv::Random left{kiv::Random::leftSeed}, right{kiv::Random::rightSeed};
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = static_cast<float>(left.next());
        s.right[i] = static_cast<float>(right.next());
    }
    return s;
}

float cutoffAt(const Jumps& j, std::size_t block) { return j.hz[(block / j.hold) % j.hz.size()]; }

// The loudest sample of either channel per stretch, and the tail reported at
// the end; `fixed` holds the cutoff.
struct Peaks {
    std::vector<double> stretches;
    std::uint32_t tail;
};

Peaks peaks(const Design& d, const Jumps& j, const Stereo& in, const float* fixed = nullptr)
{
    Runner r(48000);
    r.postShown(r.effect().type, d.type);
    r.postShown(r.effect().order, d.order);
    r.postShown(r.effect().edge, d.edge);
    std::vector<double> result(frames / stretch, 0.0);
    for (std::size_t at = 0, block = 0; at < frames; at += blockFrames, ++block) {
        r.postShown(r.effect().cutoff, fixed ? *fixed : cutoffAt(j, block));
        const Stereo part({in.left.begin() + at, in.left.begin() + at + blockFrames},
                          {in.right.begin() + at, in.right.begin() + at + blockFrames});
        const Stereo out = r.run(part, 0);
        for (std::size_t i = 0; i < blockFrames; ++i)
            result[(at + i) / stretch] =
                std::max({result[(at + i) / stretch], std::fabs(out.left[i]), std::fabs(out.right[i])});
    }
    return {result, r.effect().tailFrames()};
}

TEST(StaticutJumps, CutoffJumpsStayWithinTheSteadyPeaks)
{
    const Stereo in = fullScaleNoise();
    for (const Design& d : designs)
        for (const Jumps& j : jumps) {
            const std::vector<double> jumping = peaks(d, j, in).stretches;
            std::vector<Peaks> steady;
            std::size_t memory = 0; // blocks
            for (const float hz : j.hz) {
                steady.push_back(peaks(d, j, in, &hz));
                memory = std::max<std::size_t>(memory, (steady.back().tail + blockFrames - 1) / blockFrames);
            }
            for (std::size_t s = 0; s < jumping.size(); ++s) {
                // The cutoffs played in the stretch and in the block before
                // it, or within the tail before that: a low cutoff rings down
                // for long from what a higher one passed.
                double louder = 0.0;
                const std::size_t first = s * stretch / blockFrames, end = (s + 1) * stretch / blockFrames;
                for (std::size_t block = first > memory ? first - memory - 1 : 0; block < end; ++block) {
                    const std::size_t k = static_cast<std::size_t>(
                        std::find(j.hz.begin(), j.hz.end(), cutoffAt(j, block)) - j.hz.begin());
                    louder = std::max(louder, steady[k].stretches[s]);
                }
                ASSERT_LE(jumping[s], 2.0 * louder + margin)
                    << "type " << d.type << ", order " << d.order << ", edge " << d.edge << ", jumps every "
                    << j.hold << " blocks, frames from " << s * stretch;
            }
        }
}

// A cutoff handed over again at its own value leaves the states alone.
TEST(StaticutJumps, TheSameCutoffAgainChangesNothing)
{
    const Stereo in = fullScaleNoise();
    Runner again(48000), steady(48000);
    for (Runner* r : {&again, &steady}) {
        r->postShown(r->effect().order, 2);
        r->postShown(r->effect().cutoff, 700);
        r->run(Stereo({in.left.begin(), in.left.begin() + 500}, {in.right.begin(), in.right.begin() + 500}), 0);
    }
    again.effect().parameterChanged(Plugin::Cutoff);
    EXPECT_EQ(again.effect().section1.s2, steady.effect().section1.s2);
    EXPECT_EQ(again.effect().section2.s2, steady.effect().section2.s2);
}

} // namespace
