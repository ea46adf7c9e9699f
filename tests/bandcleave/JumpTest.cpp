// Split frequencies that jump between blocks, as a stepped automation lane or
// a preset change makes them: full-scale stereo noise at 48 kHz, the splits
// moved at block boundaries, and the loudest output sample of every stretch
// held against the loudest that either setting plays on its own over the same
// input and the same stretch. A filter whose state does not fit its new
// coefficients shows up as a crack well above both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "effects/bandcleave/Plugin.h"
#include "kiv/dsp/Random.h"
#include "tests/support/EffectHarness.h"

namespace {

using Bandcleave::Plugin;
using Harness = kivtest::EffectHarness<Plugin>;
using kivtest::Buses;
using Id = Plugin::Id;

constexpr std::int32_t rate = 48000;
constexpr std::size_t seconds = 1;

// Split Freq `moved` alternates between `from` and `to`, starting with `from`,
// every `period` blocks of `blockFrames` frames, `jumps` times (`endless`: for
// as long as the run lasts).
struct Case {
    const char* what;
    float order; // stored "Filter Order": 0 is "2", 1 is "4"
    Id moved;
    float from, to; // Hz
    float split2;   // Hz, when the first split moves (22000: two bands)
    float split1;   // Hz, when the second split moves
    std::size_t blockFrames;
    std::size_t period;
    int jumps;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.what << ", order " << (c.order == 0.0f ? 2 : 4);
}

Buses<float> fullScaleNoise(std::size_t frames)
{
    kiv::Random left{kiv::Random::leftSeed}, right{kiv::Random::rightSeed};
    Buses<float> in = kivtest::filledBuses<float>(1, frames);
    for (std::size_t i = 0; i < frames; ++i) {
        in[0][0][i] = static_cast<float>(left.next());
        in[0][1][i] = static_cast<float>(right.next());
    }
    return in;
}

// The moved split's value in block `block`.
float splitAt(const Case& c, std::size_t block)
{
    std::size_t step = block / c.period;
    if (c.jumps > 0)
        step = std::min<std::size_t>(step, static_cast<std::size_t>(c.jumps));
    return step % 2 == 0 ? c.from : c.to;
}

// The loudest sample of every output, per stretch of `stretch` frames.
std::vector<float> peaks(const Buses<float>& out, std::size_t stretch)
{
    std::vector<float> result((out[0][0].size() + stretch - 1) / stretch, 0.0f);
    for (const auto& bus : out)
        for (const std::vector<float>& channel : bus)
            for (std::size_t i = 0; i < channel.size(); ++i)
                result[i / stretch] = std::max(result[i / stretch], std::fabs(channel[i]));
    return result;
}

// The case played through the plug-in, the moved split set before each block
// as a host sets an automated value. `fixed` holds it at that value instead.
Buses<float> play(const Case& c, const Buses<float>& in, const float* fixed = nullptr)
{
    Harness h(rate);
    h.set(Id::FilterOrder, c.order);
    h.set(Id::SplitFreq1, std::log2(c.moved == Id::SplitFreq1 ? c.from : c.split1));
    h.set(Id::SplitFreq2, std::log2(c.moved == Id::SplitFreq2 ? c.from : c.split2));
    const std::size_t frames = in[0][0].size();
    Buses<float> out = kivtest::filledBuses<float>(3, frames);
    for (std::size_t at = 0, block = 0; at < frames; at += c.blockFrames, ++block) {
        h.set(c.moved, std::log2(fixed ? *fixed : splitAt(c, block)));
        h.block(in, out, at, static_cast<std::uint32_t>(std::min(c.blockFrames, frames - at)));
    }
    return out;
}

class SplitJumps : public testing::TestWithParam<Case> {};

// +6 dB over the louder steady setting fails a crack; what the filters' own
// settling adds at a jump stays well inside it.
TEST_P(SplitJumps, PeakNoLouderThanEitherSettingHeldSteady)
{
    const Case& c = GetParam();
    constexpr std::size_t stretch = 2048;
    const Buses<float> in = fullScaleNoise(seconds * rate);
    const std::vector<float> jumping = peaks(play(c, in), stretch);
    const std::vector<float> atFrom = peaks(play(c, in, &c.from), stretch);
    const std::vector<float> atTo = peaks(play(c, in, &c.to), stretch);
    // The stretch that comes closest to the limit, with its figures.
    std::size_t at = 0;
    for (std::size_t s = 1; s < jumping.size(); ++s)
        if (jumping[s] * std::max(atFrom[at], atTo[at]) > jumping[at] * std::max(atFrom[s], atTo[s]))
            at = s;
    const float steady = std::max(atFrom[at], atTo[at]);
    EXPECT_LE(jumping[at], 2.0f * steady) << "peak " << jumping[at] << " from frame " << at * stretch
                                          << ", where the settings held steady peak at " << atFrom[at] << " and "
                                          << atTo[at];
    RecordProperty("peak", std::to_string(*std::max_element(jumping.begin(), jumping.end())));
    RecordProperty("steadyPeak", std::to_string(std::max(*std::max_element(atFrom.begin(), atFrom.end()),
                                                         *std::max_element(atTo.begin(), atTo.end()))));
}

constexpr int endless = 0;
const Case cases[] = {
    // what                          order moved           from     to        split2    split1  block period jumps
    {"2000 to 200 Hz once",          0.0f, Id::SplitFreq1, 2000.0f, 200.0f,   22000.0f, 0.0f,   512,  12,    1},
    {"300 and 3000 Hz every 512",    0.0f, Id::SplitFreq1, 300.0f,  3000.0f,  22000.0f, 0.0f,   512,  1,     endless},
    {"20 Hz and 22 kHz every 64",    0.0f, Id::SplitFreq1, 20.0f,   22000.0f, 22000.0f, 0.0f,   64,   1,     endless},
    {"three bands, split 1 jumps",   0.0f, Id::SplitFreq1, 20.0f,   22000.0f, 3000.0f,  0.0f,   64,   1,     endless},
    {"three bands, split 2 jumps",   0.0f, Id::SplitFreq2, 40.0f,   20000.0f, 0.0f,     300.0f, 64,   1,     endless},
    {"300 and 3000 Hz every 512",    1.0f, Id::SplitFreq1, 300.0f,  3000.0f,  22000.0f, 0.0f,   512,  1,     endless},
    // Fourth order glides to new splits: without, these cracked up to +19 dB.
    {"22 kHz to 20 Hz once",         1.0f, Id::SplitFreq1, 22000.0f, 20.0f,   22000.0f, 0.0f,   512,  12,    1},
    {"20 Hz and 22 kHz every 64",    1.0f, Id::SplitFreq1, 20.0f,   22000.0f, 22000.0f, 0.0f,   64,   1,     endless},
    {"three bands, split 2 jumps",   1.0f, Id::SplitFreq2, 40.0f,   20000.0f, 0.0f,     300.0f, 64,   1,     endless},
    {"jumps before a glide ends",    1.0f, Id::SplitFreq1, 20000.0f, 40.0f,   5000.0f,  0.0f,   16,   3,     endless},
};

INSTANTIATE_TEST_SUITE_P(Bandcleave, SplitJumps, testing::ValuesIn(cases));

} // namespace
