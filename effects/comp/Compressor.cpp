#include "effects/comp/Compressor.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Comp {

namespace {
// Decibels to log2 units: 1 / (20 log10 2).
constexpr float dbToLog2 = 0.1660964f;
// -120 dB in log2 units.
const float upwardOff = std::bit_cast<float>(0xc19f73dau);
} // namespace

Compressor::Compressor()
{
    // Capacity for the longest look-ahead at the initial rate, so a look-ahead
    // set before the first setSampleRate does not allocate either.
    const auto frames = static_cast<std::size_t>(lookaheadLength(maxLimiterAttack, sampleRate));
    lookahead.reserve(frames);
    prefixSums.reserve(frames);
    // One frame each, limiter off: a block run before the first setSampleRate
    // passes the input through instead of touching empty rings.
    lookahead.assign(1, Frame{0.0f, 0.0f});
    prefixSums.assign(1, 0.0f);
    inverseLength = 1.0f;
}

// N = 1 + lround(A fs), at least 1 (A negative, NaN or below half a frame).
std::int32_t Compressor::lookaheadLength(float seconds, float rate)
{
    if (!(seconds > 0.0f))
        return 1;
    const long n = std::lroundf(seconds * rate);
    return 1 + static_cast<std::int32_t>(n > 0 ? n : 0);
}

void Compressor::setThreshDown(float dB) { threshDown = dB * dbToLog2; }

void Compressor::setThreshUp(float dB)
{
    threshUp = static_cast<double>(dB) < -35.9 ? upwardOff : dB * dbToLog2;
}

void Compressor::setRatio(float ratio) { ratioFactor = (-1.0f + ratio) / ratio; }

void Compressor::setAttack(float seconds)
{
    attackSeconds = seconds;
    attackCoef = std::exp(-1.0f / (seconds * sampleRate + 0.01f));
}

void Compressor::setRelease(float seconds)
{
    releaseSeconds = seconds;
    releaseCoef = std::exp(-1.0f / (seconds * sampleRate));
}

void Compressor::setOutput(float dB) { outputGain = kiv::dbToGain(dB); }

void Compressor::setLimiterAttack(float seconds)
{
    limiterOn = seconds >= 0.0f;
    limiterAttackSeconds = std::min(seconds, maxLimiterAttack);
    const auto frames = static_cast<std::size_t>(lookaheadLength(limiterAttackSeconds, sampleRate));
    // Within the capacity reserved by setSampleRate: no allocation.
    lookahead.assign(frames, Frame{0.0f, 0.0f});
    lookaheadIndex = 0;
    prefixSums.assign(frames, 0.0f);
    prefixIndex = 0;
    inverseLength = 1.0f / static_cast<float>(frames);
}

void Compressor::setSampleRate(std::int32_t rate)
{
    rate = std::clamp(rate, std::int32_t{1}, maxSampleRate);
    sampleRate = static_cast<float>(rate);
    attackCoef = std::exp(-1.0f / (attackSeconds * sampleRate + 0.01f));
    releaseCoef = std::exp(-1.0f / (sampleRate * releaseSeconds));
    const auto frames = static_cast<std::size_t>(lookaheadLength(maxLimiterAttack, sampleRate));
    lookahead.reserve(frames);
    prefixSums.reserve(frames);
    setLimiterAttack(limiterAttackSeconds);
    holdLength = rate / 100;
}

void Compressor::reset()
{
    peak.store(0.0f, std::memory_order_relaxed);
    envelope = 0.0f;
    held = 0.0f;
    holdCounter = 0;
    std::fill(lookahead.begin(), lookahead.end(), Frame{0.0f, 0.0f});
    std::fill(prefixSums.begin(), prefixSums.end(), 0.0f);
}

// Rebases the running sums on the first entry: the differences, and so the
// moving average, stay the same while the sums stay small.
void Compressor::beginBlock()
{
    if (prefixSums.empty())
        return;
    const float base = prefixSums[0];
    for (float& sum : prefixSums)
        sum -= base;
}

} // namespace Comp
