// twPitch with crossfaded windows against a model of its two heads, written
// from their rules and run beside the effect frame by frame: head 1 moves by
// -rate per frame, and inside the crossfade zone (delay < crossfade) the
// output is (head1 - head2) g + head2 with g = delay / crossfade. Pitch up
// jumps head 1 back by the old window, fades over ov x the old window and puts
// head 2 one new window behind; pitch down jumps it forward by the old window,
// puts head 2 one old window behind and fades over ov x the new window.
// Random windows draw 2^x (x uniform in [-1, 1), by the 2^x approximation in
// single precision) from the generator's fixed seed at every change.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/pitch/Plugin.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHarness.h"

namespace {

using Pitch::Plugin;
using kivtest::Buses;

struct Setting {
    float detune;   // semitones
    float windowMs; // Window Size
    float overlap;  // percent
    bool random;    // Window Mode
};

class HeadsModel {
public:
    HeadsModel(const Setting& s, double rate, float windowStored)
        : ratio(static_cast<double>(std::exp2(s.detune * (1.0f / 12.0f)) - 1.0f)),
          ov(static_cast<double>(s.overlap / 100.0f)), random(s.random), line(1u << 16)
    {
        baseWindow = rate * (static_cast<double>(std::exp2(windowStored)) * 0.001) * std::fabs(ratio);
    }

    // One frame in, one out, both channels.
    void tick(const double in[2], double out[2])
    {
        newest = (newest + 1) & mask();
        line[newest] = {in[0], in[1]};
        const double u = delay;
        for (int c = 0; c < 2; ++c) {
            double y = read(u, c);
            if (u < crossfade) {
                const double z = read(crossfadeOffset + u, c);
                y = (y - z) * (u / crossfade) + z;
            }
            out[c] = y;
        }
        delay = u - ratio;
        if (ratio > 0.0 && delay < 0.0) {
            delay += window;
            crossfade = ov * window;
            window = crossfadeOffset = nextWindow();
        } else if (ratio < 0.0 && delay >= window) {
            delay -= window;
            crossfadeOffset = window;
            window = nextWindow();
            crossfade = ov * window;
        }
    }

private:
    struct Frame {
        double channel[2];
    };
    std::uint32_t mask() const { return static_cast<std::uint32_t>(line.size()) - 1; }

    // Linear interpolation between the frames trunc(u) and trunc(u) + 1 back.
    double read(double u, int c) const
    {
        const auto k = static_cast<std::int32_t>(u);
        const double f = u - k;
        const double a = line[(newest - static_cast<std::uint32_t>(k)) & mask()].channel[c];
        const double b = line[(newest - static_cast<std::uint32_t>(k) - 1) & mask()].channel[c];
        return (b - a) * f + a;
    }

    double nextWindow()
    {
        if (!random)
            return baseWindow;
        seed *= 48267u;
        const double draw = std::bit_cast<double>(0x4000000000000000ull | (seed & 0x000fffffffffffffull)) - 3.0;
        const auto x = static_cast<float>(draw);
        const auto t = static_cast<std::int32_t>(x + 256.0f);
        const float e = std::bit_cast<float>((static_cast<std::uint32_t>(t) << 23) + 0xbf800000u);
        const float n = x - static_cast<float>(t - 256);
        return baseWindow * static_cast<double>(((n * 0.339f + 0.661f) * e) * n + e);
    }

    const double ratio;
    const double ov;
    const bool random;
    double baseWindow;
    std::uint64_t seed = 0xa3c4dea366f5c3a1ull;
    double delay = 0.0;
    double window = 1.0;
    double crossfade = 1.0;
    double crossfadeOffset = 0.0;
    std::vector<Frame> line;
    std::uint32_t newest = 0;
};

// Both directions, fixed and random windows, a half, a partial, a full and no
// crossfade; windows of a few hundred frames so a short render holds a dozen.
TEST(PitchOverlapReference, EveryFrameFollowsTheTwoCrossfadedHeads)
{
    const Setting settings[] = {
        {7.0f, 10.0f, 50.0f, false},  {-5.0f, 10.0f, 50.0f, false}, {12.0f, 6.0f, 25.0f, false},
        {-12.0f, 8.0f, 100.0f, false}, {3.0f, 12.0f, 50.0f, true},  {-7.0f, 9.0f, 80.0f, true},
        {4.0f, 10.0f, 0.0f, false},
    };
    constexpr std::int32_t rate = 48000;
    constexpr std::size_t frames = 6000;
    const Buses<double> in = kivtest::noiseBuses<double>(1, frames, 28, 0.8f);
    for (const Setting& s : settings) {
        kivtest::EffectHarness<Plugin> h(rate);
        h.set(Plugin::Detune, s.detune);
        h.setShown(Plugin::WindowSize, s.windowMs);
        h.set(Plugin::Overlap, s.overlap);
        h.set(Plugin::WindowMode, s.random ? 1.0f : 0.0f);
        const Buses<double> out = h.run(in, 256);

        HeadsModel model(s, rate, h.parameter(Plugin::WindowSize).get());
        for (std::size_t i = 0; i < frames; ++i) {
            const double x[2] = {in[0][0][i], in[0][1][i]};
            double y[2];
            model.tick(x, y);
            ASSERT_NEAR(out[0][0][i], y[0], 1e-12) << s.detune << " st, " << s.overlap << " %, frame " << i;
            ASSERT_NEAR(out[0][1][i], y[1], 1e-12) << s.detune << " st, " << s.overlap << " %, frame " << i;
        }
    }
}

} // namespace
