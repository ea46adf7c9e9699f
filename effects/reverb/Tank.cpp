#include "effects/reverb/Tank.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

#include "kiv/dsp/FastMath.h"

namespace Reverb {

namespace {

// Tap t's length in seconds is (f^E[t] 0.01) K[t], f = the room size in
// metres / 10: mutually prime-ish lengths from 10 ms (t = 0 at 10 m) to 0.61 s
// (t = 14 at 160 m).
constexpr float exponents[16] = {0.25f,       0.7288742f,  0.77268046f, 0.32962498f, 0.401197f,  0.81442237f,
                                 0.85433674f, 0.46635732f, 0.52629846f, 0.8926215f,  0.9294407f, 0.581912f,
                                 0.6338738f,  0.96494204f, 0.999249f,   0.68272054f};
constexpr float factors[16] = {1.0f,    2.3492f,  2.5401f,  1.15259f, 1.30952f, 2.73642f, 2.93832f, 1.4709f,
                               1.63686f, 3.14596f, 3.35948f, 1.80754f, 1.98306f, 3.57907f, 3.8049f,  2.16357f};

// Diffuser lengths in seconds at 40 m; they scale with the size.
constexpr double diffuserSeconds[Tank::maxDiffusers] = {0.01672, 0.00681, 0.01013, 0.00476};

template <class T>
void fillZero(std::vector<T>& v)
{
    std::fill(v.begin(), v.end(), T{});
}

} // namespace

void Tank::Phasor::setAngle(float w)
{
    const float sine = std::sin(w);
    const float cosine = std::cos(w);
    rotation[0] = cosine;
    rotation[1] = -sine;
    rotation[2] = sine;
    rotation[3] = cosine;
}

void Tank::Phasor::renormalize()
{
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s * s + c * c)));
    s *= r;
    c *= r;
}

std::uint32_t Tank::diffuserLength(std::uint32_t j, float size) const
{
    const double frames = static_cast<double>(sampleRate) * diffuserSeconds[j] * static_cast<double>(size) * 25.0;
    // Very low rates would give an empty line; one frame keeps the allpass defined.
    return std::max(static_cast<std::uint32_t>(frames), 1u);
}

void Tank::prepare(std::uint64_t rate)
{
    sampleRate = static_cast<float>(rate);

    // nextPow2(rate) frames hold the longest tap (0.61 s, 1 ms and 2 frames)
    // from 8 Hz up; below, eight frames do. New lines are all allocated
    // before any is replaced: a failure leaves the ring as it was.
    const auto frames = kiv::nextPow2(static_cast<std::uint32_t>(std::max<std::uint64_t>(rate, 8)));
    const std::size_t floats = 4 * static_cast<std::size_t>(frames);
    if (lines[0].buffer.size() != floats) {
        std::vector<float> fresh[stageCount];
        for (std::vector<float>& line : fresh)
            line.assign(floats, 0.0f);
        for (int k = 0; k < stageCount; ++k)
            lines[k].buffer.swap(fresh[k]);
    }
    clearRing();
    writeIndex = 0;
    mask = static_cast<std::uint32_t>(floats - 1);

    // Room for the largest size (with a margin for its rounding), contents kept.
    for (std::uint32_t j = 0; j < maxDiffusers; ++j)
        diffusers[j].buffer.reserve(diffuserLength(j, largestSize) + 2u);

    const double period = 1.0 / static_cast<double>(rate);
    lfo1.setAngle(static_cast<float>(0.663 * period) * 6.2831855f);
    lfo2.setAngle(static_cast<float>(0.84 * period) * 6.2831855f);

    const float k = 1.0f - std::exp((1000.0f / sampleRate) * -6.2831855f);
    std::fill(std::begin(damping), std::end(damping), k);
}

void Tank::configure(float size, float time, float damp)
{
    const float d = static_cast<float>(std::pow(100.0, static_cast<double>(damp))); // 1 to 100
    const float q = (1.0f / std::sqrt(std::sqrt(d))) / time;
    const float f = 100.0f * size;

    float raw[2 * stageCount];
    for (int t = 0; t < 2 * stageCount; ++t) {
        const float v = (std::pow(f, exponents[t]) * 0.01f) * factors[t];
        lengths[t] = std::round(sampleRate * v);
        const float x = (v * -3.0f) * q;
        raw[t] = static_cast<float>(std::pow(10.0, static_cast<double>(x)) * 0.707099974155426);
    }
    // Groups of four taps share two gains: tap A of stage 2g with tap B of
    // stage 2g + 1, tap B of stage 2g with tap A of stage 2g + 1.
    for (int g = 0; g < 4; ++g) {
        const float a = std::sqrt(raw[4 * g] * raw[4 * g + 3]);
        const float b = std::sqrt(raw[4 * g + 1] * raw[4 * g + 2]);
        gains[4 * g] = a;
        gains[4 * g + 1] = b;
        gains[4 * g + 2] = b;
        gains[4 * g + 3] = a;
    }

    for (std::uint32_t j = 0; j < maxDiffusers; ++j) {
        diffusers[j].buffer.assign(diffuserLength(j, size), Frame{});
        diffusers[j].index = 0;
    }

    const float divisor = std::sqrt(std::sqrt(d)) * time;
    const double y = (static_cast<double>(size) * -1.7999999999999998) / static_cast<double>(divisor);
    const float base = static_cast<float>(std::pow(10.0, y));
    std::fill(std::begin(shelf), std::end(shelf), std::pow(base, d - 1.0f));
}

void Tank::clearRing()
{
    for (DelayLine& line : lines) {
        fillZero(line.buffer);
        std::fill(std::begin(line.interpolator), std::end(line.interpolator), 0.0f);
    }
}

void Tank::clearDiffusers()
{
    for (Diffuser& diffuser : diffusers)
        fillZero(diffuser.buffer);
}

void Tank::clearDampers()
{
    for (Damper& damper : dampers)
        std::fill(std::begin(damper.state), std::end(damper.state), 0.0f);
}

} // namespace Reverb
