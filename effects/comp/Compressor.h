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
//
// Frames run in chunks, stage by stage: the input check and the detector four
// frames at a time (Lanes.h); the look-ahead ring and the limiter's hold and
// running sums frame by frame; the limiter's power four frames at a time; the
// follower, the only recursion, frame by frame; then the gain computer, the
// metering peak and the output gain four frames at a time. Each stage keeps
// the per-frame arithmetic, so the output is that of frame-by-frame
// processing, bit for bit, whatever the block size.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "kiv/dsp/Pair.h"

namespace Comp {

class Compressor {
public:
    using Frame = kiv::Pair<float>;

    // Frames per call of processChunk.
    static constexpr std::uint32_t chunkFrames = 64;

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

    // Audio thread: once per block, then processChunk or process.
    void beginBlock();
    // Up to chunkFrames frames; the outputs may be the inputs.
    void processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      std::uint32_t frames);
    // One frame.
    Frame process(float left, float right)
    {
        Frame out;
        processChunk(&left, &right, &out.left, &out.right, 1);
        return out;
    }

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

    static std::int32_t lookaheadLength(float seconds, float rate);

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

} // namespace Comp
