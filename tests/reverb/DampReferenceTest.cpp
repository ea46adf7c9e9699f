// twReverb's damping against a model of the whole wet path written from its
// formulae and run beside the effect frame by frame, with Diffusion 0, Mod 0,
// Pre Delay 0 and Mix 100 % so that the model stays short. In single
// precision, with size a (metres x 0.001), decay time T (s) and damping
// c (0 to 1):
//     d = 100^c,  q = d^-1/4 / T,  tap gain 10^(-3 v q) 0.7071 for a tap of v s,
//     shelf = (10^(-1.8 a / (d^1/4 T)))^(d - 1),  k = 1 - e^(-2π 1000 / rate),
// and every tap passes a damper: state += k (v - state),
// out = state + shelf (v - state): a one-pole low-pass at 1 kHz whose output
// keeps the low part and scales the rest by the shelf, on every round trip.
// So Damp lengthens the low-frequency decay by d^1/4 and shortens the high.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/reverb/Plugin.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHarness.h"

namespace {

using Reverb::Plugin;
using kivtest::Buses;
using Lanes = std::array<float, 4>; // tap A left, tap A right, tap B left, tap B right

// Tap t's length in seconds is (f^E 0.01) K, f = the size in metres / 10.
constexpr float exponents[16] = {0.25f,       0.7288742f,  0.77268046f, 0.32962498f, 0.401197f,  0.81442237f,
                                 0.85433674f, 0.46635732f, 0.52629846f, 0.8926215f,  0.9294407f, 0.581912f,
                                 0.6338738f,  0.96494204f, 0.999249f,   0.68272054f};
constexpr float factors[16] = {1.0f,    2.3492f,  2.5401f,  1.15259f, 1.30952f, 2.73642f, 2.93832f, 1.4709f,
                               1.63686f, 3.14596f, 3.35948f, 1.80754f, 1.98306f, 3.57907f, 3.8049f,  2.16357f};

// y = b0 x + s; s = b1 x - a1 y, coefficients designed in double and applied in float.
struct Cut {
    float a1, b0, b1;
    float s[2] = {0.0f, 0.0f};
    float tick(float x, int c)
    {
        const float y = b0 * x + s[c];
        s[c] = b1 * x - a1 * y;
        return y;
    }
};

class WetPathModel {
public:
    WetPathModel(const kivtest::EffectHarness<Plugin>& h, std::uint32_t rate) : fs(static_cast<float>(rate))
    {
        auto shown = [&](std::uint32_t id) { return std::exp2(h.parameter(id).get()); };
        const float a = static_cast<float>(static_cast<double>(shown(Plugin::Size)) * 0.001);
        const float T = static_cast<float>(static_cast<double>(shown(Plugin::Time)) * 0.001);
        const float damp = h.parameter(Plugin::Damp).get() / 100.0f;

        const auto d = static_cast<float>(std::pow(100.0, static_cast<double>(damp)));
        const float q = (1.0f / std::sqrt(std::sqrt(d))) / T;
        float raw[16];
        for (int t = 0; t < 16; ++t) {
            const float v = (std::pow(100.0f * a, exponents[t]) * 0.01f) * factors[t];
            lengths[t] = static_cast<std::int32_t>(std::round(fs * v));
            raw[t] = static_cast<float>(std::pow(10.0, static_cast<double>((v * -3.0f) * q)) * 0.707099974155426);
        }
        for (int g = 0; g < 4; ++g) { // tap A of stage 2g and tap B of stage 2g + 1 share one gain
            gains[4 * g] = gains[4 * g + 3] = std::sqrt(raw[4 * g] * raw[4 * g + 3]);
            gains[4 * g + 1] = gains[4 * g + 2] = std::sqrt(raw[4 * g + 1] * raw[4 * g + 2]);
        }
        const float divisor = std::sqrt(std::sqrt(d)) * T;
        const double y = (static_cast<double>(a) * -1.7999999999999998) / static_cast<double>(divisor);
        shelf = std::pow(static_cast<float>(std::pow(10.0, y)), d - 1.0f);
        k = 1.0f - std::exp((1000.0f / fs) * -6.2831855f);

        const float mix = h.parameter(Plugin::Mix).get() / 100.0f;
        wetGain = std::sqrt((shown(Plugin::Size) / shown(Plugin::Time)) * 6.0f) * (1.0f - (mix - 1.0f) * (mix - 1.0f));
        const double lowK = std::tan(static_cast<double>(shown(Plugin::LowCut) / fs) * 3.1415927410125732);
        lowCut = {static_cast<float>((lowK - 1.0) / (lowK + 1.0)), static_cast<float>(1.0 / (lowK + 1.0)),
                  static_cast<float>(-1.0 / (lowK + 1.0))};
        const double w = static_cast<double>(shown(Plugin::HighCut) / fs) * 6.2831854820251465;
        const double p = std::exp(-w), l = 1.0 - p;
        const double H = std::sqrt((std::exp(-2.0 * w) + 1.0) / (9.86960506439209 / (4.0 * w * w) + 1.0));
        const double b0 = (std::sqrt(2.0 * H * H - l * l) + l) * 0.5;
        highCut = {static_cast<float>(-p), static_cast<float>(b0), static_cast<float>(l - b0)};
    }

    void tick(const float in[2], float out[2])
    {
        const float u[2] = {in[0] + 0.3f * (in[1] - in[0]), in[1] + 0.3f * (in[0] - in[1])}; // cross-feed
        Lanes z[8];
        const float eta = 0.9f / 1.1f; // every tap at a whole length: fraction 0
        for (int s = 0; s < 8; ++s) {
            for (int lane = 0; lane < 4; ++lane) {
                const int t = 2 * s + lane / 2;
                const float newer = line[s][(newest - lengths[t]) & mask][lane];
                const float older = line[s][(newest - lengths[t] - 1) & mask][lane];
                const float y = eta * (newer - interpolator[s][lane]) + older;
                interpolator[s][lane] = y;
                const float v = y * gains[t];
                state[s][lane] = state[s][lane] + k * (v - state[s][lane]);
                z[s][lane] = state[s][lane] + shelf * (v - state[s][lane]);
            }
        }
        float wet[2] = {z[0][0], z[0][3]};
        for (int s = 1; s < 8; ++s) {
            wet[0] = wet[0] + z[s][0];
            wet[1] = wet[1] + z[s][3];
        }
        // Stage s feeds line s + 1: Z + cross (Z2, Z3, -Z0, -Z1) + input (uL, uR, uL, uR).
        const float crossSign[8] = {1, -1, 1, -1, 1, -1, 1, -1};
        const float inputSign[8] = {1, 1, -1, -1, 1, 1, -1, -1};
        newest = (newest + 1) & mask;
        for (int s = 0; s < 8; ++s) {
            const Lanes cross = {z[s][2], z[s][3], -z[s][0], -z[s][1]};
            for (int lane = 0; lane < 4; ++lane)
                line[(s + 1) % 8][newest][lane] =
                    (z[s][lane] + crossSign[s] * cross[lane]) + inputSign[s] * u[lane % 2];
        }
        for (int c = 0; c < 2; ++c)
            out[c] = wetGain * lowCut.tick(highCut.tick(wet[c], c), c);
    }

    float shelf, k;

private:
    static constexpr std::int32_t mask = (1 << 14) - 1;
    const float fs;
    std::int32_t lengths[16];
    float gains[16];
    float wetGain;
    Cut lowCut{}, highCut{};
    std::vector<Lanes> line[8] = {std::vector<Lanes>(mask + 1), std::vector<Lanes>(mask + 1),
                                  std::vector<Lanes>(mask + 1), std::vector<Lanes>(mask + 1),
                                  std::vector<Lanes>(mask + 1), std::vector<Lanes>(mask + 1),
                                  std::vector<Lanes>(mask + 1), std::vector<Lanes>(mask + 1)};
    Lanes interpolator[8] = {};
    Lanes state[8] = {};
    std::int32_t newest = 0;
};

// A short burst and its first dozen round trips through the smallest rooms,
// undamped, damped part way and fully, at two rates.
TEST(ReverbDampReference, EveryFrameFollowsTheDampedRing)
{
    const struct {
        std::int32_t rate;
        float sizeM, timeMs, dampPercent;
    } cases[] = {
        {48000, 10.0f, 300.0f, 0.0f},
        {48000, 10.0f, 300.0f, 40.0f},
        {48000, 10.0f, 300.0f, 100.0f},
        {44100, 20.0f, 800.0f, 70.0f},
    };
    constexpr std::size_t frames = 6000, burst = 200;
    Buses<float> in = kivtest::noiseBuses<float>(1, frames, 5, 0.5f);
    for (auto& channel : in[0])
        std::fill(channel.begin() + burst, channel.end(), 0.0f);

    for (const auto& c : cases) {
        kivtest::EffectHarness<Plugin> h(c.rate);
        h.set(Plugin::Diffusion, 0.0f);
        h.set(Plugin::Mod, 0.0f);
        h.set(Plugin::Mix, 100.0f);
        h.setShown(Plugin::Size, c.sizeM);
        h.setShown(Plugin::Time, c.timeMs);
        h.set(Plugin::Damp, c.dampPercent);
        const Buses<float> out = h.run(in, 256);

        WetPathModel model(h, static_cast<std::uint32_t>(c.rate));
        EXPECT_FLOAT_EQ(h.effect().tank.shelf[0], model.shelf) << c.dampPercent << " %";
        EXPECT_FLOAT_EQ(h.effect().tank.damping[0], model.k) << c.rate << " Hz";
        float expected[frames][2];
        float peak = 0.0f;
        for (std::size_t i = 0; i < frames; ++i) {
            const float x[2] = {in[0][0][i], in[0][1][i]};
            model.tick(x, expected[i]);
            peak = std::max({peak, std::fabs(expected[i][0]), std::fabs(expected[i][1])});
        }
        for (std::size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR(out[0][ch][i], expected[i][ch], 1e-5f * peak)
                    << c.rate << " Hz, Damp " << c.dampPercent << " %, channel " << ch << ", frame " << i;
    }
}

} // namespace
