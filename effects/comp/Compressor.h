#pragma once
// Stereo compressor core, single precision throughout. Levels are in log2
// units (1 unit = 6.0206 dB).
//
//   look-ahead  the input is delayed by N - 1 frames, N = 1 + lround(A fs)
//   detector    E = max(|left|, |right|)
//   limiter     F = avg^(1/rf), avg = mean of the last N peaks held for 10 ms;
//               above the knee the gain law turns F into a gain of 1/avg, a
//               ceiling at full scale for the delayed peaks
//   follower    env = max(F, E + (env - E) c), c = attack or release coefficient
//   gain        Lv = log2(env + 0.01); soft knees 6 dB wide around the
//               downward threshold H and the upward threshold M below it;
//               g = 2^(-rf (H + n)): above H the output level is Lv / r (the
//               pivot is full scale), between the knees the gain is the make-up
//               2^(-rf H), below M the level is raised with the same ratio
//
// rf = (r - 1) / r. The limiter exponent log2(avg) / rf is kept inside the
// range where the fast 2^x is exact in form, and the envelope maximum ignores a
// NaN operand, so no input or setting can pin the envelope at infinity or NaN.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "kiv/dsp/FastMath.h"

namespace Comp {

class Compressor {
public:
    struct Frame {
        float left;
        float right;
    };

    // Longest look-ahead; the rings are sized for it whenever the rate is set,
    // so no later setting allocates.
    static constexpr float maxLimiterAttack = 0.008f;
    // Highest rate the rings are sized for.
    static constexpr std::int32_t maxSampleRate = 1536000;

    Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Settings; main or audio thread between blocks. None allocates once
    // setSampleRate has run (or, at 44100 Hz, from construction on).
    void setThreshDown(float dB);
    // Below -35.9 dB the upward threshold moves 120 dB down: upward gain off.
    void setThreshUp(float dB);
    void setRatio(float ratio);
    void setAttack(float seconds);
    void setRelease(float seconds);
    void setOutput(float dB);
    // A negative (or NaN) look-ahead switches the limiter off; 0 switches it on
    // without delay. A is capped at maxLimiterAttack. Clears both rings.
    void setLimiterAttack(float seconds);
    // Main thread. Rate in [1, maxSampleRate]; sizes the rings for the longest
    // look-ahead, recomputes the coefficients and re-applies the look-ahead.
    void setSampleRate(std::int32_t rate);
    // Clears the signal state; keeps settings and ring positions.
    void reset();

    // Audio thread: once per block, then process once per frame.
    void beginBlock();
    Frame process(float left, float right);

    // Any thread: the largest gain-computer output since the previous call
    // (log2 units, never below 0), and restarts the measurement.
    float takePeak() { return peak.exchange(0.0f, std::memory_order_relaxed); }

    float limiterAttack() const { return limiterAttackSeconds; }
    bool limiterEnabled() const { return limiterOn; }
    // N - 1 frames.
    std::uint32_t lookaheadDelay() const { return static_cast<std::uint32_t>(lookahead.size()) - 1; }
    // The N - 1 frames that setLimiterAttack(seconds) gives at the rate set
    // last; reads only what setSampleRate writes, so any thread may ask.
    std::uint32_t lookaheadDelayFor(float seconds) const
    {
        return static_cast<std::uint32_t>(lookaheadLength(std::min(seconds, maxLimiterAttack), sampleRate)) - 1;
    }

private:
    // Inputs beyond this magnitude (+192 dBFS) are no audio: they are clamped,
    // and NaN becomes 0, so the limiter's running sums always stay finite.
    static constexpr float maxInputLevel = 4294967296.0f;
    // fastExp2 builds 2^floor(x) in the exponent field: normal results for x in
    // [-126, 128). Below, 2^x counts as 0; above, it saturates at 2^127.
    static constexpr float minExponent = -126.0f;
    static constexpr float maxExponent = 127.0f;

    static float sanitize(float x)
    {
        if (x >= -maxInputLevel && x <= maxInputLevel)
            return x;
        return x > 0.0f ? maxInputLevel : (x < 0.0f ? -maxInputLevel : 0.0f);
    }
    // max(a, b) that ignores a NaN operand (0 when both are NaN).
    static float maxIgnoringNan(float a, float b)
    {
        if (b > a)
            return b;
        if (a == a)
            return a;
        return b == b ? b : 0.0f;
    }
    static std::int32_t lookaheadLength(float seconds, float rate);
    float limiterEnvelope(float level);

    std::atomic<float> peak{0.0f};
    float outputGain = 1.0f;
    float threshDown = 0.0f;
    float threshUp = 0.0f;
    float ratioFactor = 1.0f;
    float attackSeconds = 0.0f;
    float releaseSeconds = 0.1f;
    float limiterAttackSeconds = 0.0f;
    float sampleRate = 44100.0f;
    float envelope = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    std::vector<Frame> lookahead;
    std::uint32_t lookaheadIndex = 0;
    bool limiterOn = false;
    float held = 0.0f;
    std::int32_t holdCounter = 0;
    std::int32_t holdLength = 1;
    std::vector<float> prefixSums;
    std::uint32_t prefixIndex = 0;
    float inverseLength = 0.0f;
};

// Limiter stage: peak hold, moving average over the N newest held values by a
// ring of running sums, then avg^(1/rf) = 2^(log2(avg) / rf).
inline float Compressor::limiterEnvelope(float level)
{
    if (level > held || holdCounter == 0) {
        held = level;
        holdCounter = holdLength;
    } else {
        --holdCounter;
    }
    const std::uint32_t j = prefixIndex;
    std::uint32_t k = j + 1;
    if (k == prefixSums.size())
        k = 0;
    const float running = prefixSums[j] + held;
    const float avg = (running - prefixSums[k]) * inverseLength;
    prefixSums[k] = running;
    prefixIndex = k;

    // At ratio 1 the exponent is infinite: the limiter has no effect there.
    if (!(ratioFactor > 0.0f))
        return 0.0f;
    float x = kiv::fastLog2(avg) / ratioFactor;
    if (!(x >= minExponent))
        return 0.0f;
    if (x > maxExponent)
        x = maxExponent;
    return kiv::fastExp2(x);
}

inline Compressor::Frame Compressor::process(float left, float right)
{
    left = sanitize(left);
    right = sanitize(right);

    lookahead[lookaheadIndex] = {left, right};
    if (++lookaheadIndex == lookahead.size())
        lookaheadIndex = 0;
    const Frame delayed = lookahead[lookaheadIndex];

    const float absLeft = left < 0.0f ? -left : left;
    const float absRight = right < 0.0f ? -right : right;
    const float level = absLeft > absRight ? absLeft : absRight;

    const float limit = limiterOn ? limiterEnvelope(level) : 0.0f;

    const float c = level > envelope ? attackCoef : releaseCoef;
    envelope = maxIgnoringNan(limit, level + (envelope - level) * c);

    constexpr float w = 0.49828923f;  // 3 dB in log2 units
    constexpr float knee = 0.50171667f; // 1 / (4 w)
    const float h = threshDown;
    const float m = threshUp + h;
    const float lv = kiv::fastLog2(envelope + 0.01f);
    float n;
    if (lv >= h + w) {
        n = lv - h;
    } else if (lv > h - w) {
        const float d = lv - (h - w);
        n = knee * (d * d);
    } else if (lv < m - w) {
        n = lv - m;
    } else if (lv < m + w) {
        const float d = lv - (m + w);
        n = -knee * (d * d);
    } else {
        n = 0.0f;
    }

    // Only this thread raises the peak; a concurrent takePeak may clear it
    // between load and store, and then n counts towards the next query.
    if (n > peak.load(std::memory_order_relaxed))
        peak.store(n, std::memory_order_relaxed);

    const float g = kiv::fastExp2(-ratioFactor * (h + n));
    return {outputGain * (g * delayed.left), outputGain * (g * delayed.right)};
}

} // namespace Comp
