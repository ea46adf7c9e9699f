#include "effects/comp/Compressor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <xmmintrin.h>

#include "effects/comp/Lanes.h"
#include "kiv/dsp/FastMath.h"

namespace Comp {

namespace {
// Decibels to log2 units: 1 / (20 log10 2).
constexpr float dbToLog2 = 0.1660964f;
// -120 dB in log2 units.
const float upwardOff = std::bit_cast<float>(0xc19f73dau);

// 3 dB in log2 units, and 1 / (4 w): the half-width of each knee and the
// curvature of its quadratic.
constexpr float kneeWidth = 0.49828923f;
constexpr float kneeCurve = 0.50171667f;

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

void Compressor::processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                              std::uint32_t frames)
{
    using namespace lanes;
    // Per frame: the sanitized input, the detector level E, the delayed
    // frame, the limiter's moving average and its power F, the follower's
    // envelope. Padded to whole vectors; the padding is never written out.
    alignas(16) float left[chunkFrames];
    alignas(16) float right[chunkFrames];
    alignas(16) float level[chunkFrames];
    alignas(16) float ringLeft[chunkFrames];
    alignas(16) float ringRight[chunkFrames];
    alignas(16) float limit[chunkFrames];
    alignas(16) float env[chunkFrames];
    const std::uint32_t padded = (frames + 3u) & ~3u;
    std::copy(inLeft, inLeft + frames, left);
    std::copy(inRight, inRight + frames, right);
    std::fill(left + frames, left + padded, 0.0f);
    std::fill(right + frames, right + padded, 0.0f);

    // Inputs beyond +-maxInputLevel (+192 dBFS) are no audio: they are
    // clamped, and NaN becomes 0, so the limiter's running sums always stay
    // finite. E = max(|left|, |right|), where |x| is x < 0 ? -x : x (which
    // keeps -0): the sign bit flipped where x < 0, without a branch.
    {
        const Float4 top = splat(maxInputLevel);
        const Float4 bottom = splat(-maxInputLevel);
        const Float4 zero = splat(0.0f);
        auto sanitize = [&](Float4 x) {
            return select((x >= bottom) & (x <= top), x,
                          select(x > zero, top, select(x < zero, bottom, zero)));
        };
        const Int4 signBit = reinterpret_cast<Int4>(splat(-0.0f));
        auto magnitude = [&](Float4 x) {
            return reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) ^ ((x < zero) & signBit));
        };
        for (std::uint32_t i = 0; i < padded; i += 4) {
            const Float4 l = sanitize(load(left + i));
            const Float4 r = sanitize(load(right + i));
            store(left + i, l);
            store(right + i, r);
            const Float4 absLeft = magnitude(l);
            const Float4 absRight = magnitude(r);
            store(level + i, select(absLeft > absRight, absLeft, absRight));
        }
    }

    // Look-ahead ring: each frame is written at the index, which then moves
    // on; the delayed frame is the one now at the index, written N - 1 frames
    // ago. With N = 1 that is the frame just written.
    const float* delayedLeft = left;
    const float* delayedRight = right;
    Frame* ring = lookahead.data();
    const auto ringSize = static_cast<std::uint32_t>(lookahead.size());
    if (ringSize == 1) {
        if (frames > 0)
            ring[0] = {left[frames - 1], right[frames - 1]};
    } else {
        std::uint32_t at = lookaheadIndex;
        for (std::uint32_t i = 0; i < frames; ++i) {
            ring[at] = {left[i], right[i]};
            if (++at == ringSize)
                at = 0;
            ringLeft[i] = ring[at].left;
            ringRight[i] = ring[at].right;
        }
        lookaheadIndex = at;
        std::fill(ringLeft + frames, ringLeft + padded, 0.0f);
        std::fill(ringRight + frames, ringRight + padded, 0.0f);
        delayedLeft = ringLeft;
        delayedRight = ringRight;
    }

    // Limiter: peak hold, moving average over the N newest held values by a
    // ring of running sums, then F = avg^(1/rf) = 2^(log2(avg) / rf). At
    // ratio 1 the exponent is infinite: the limiter has no effect there.
    // Without the limiter F = 0, which never wins the follower's maximum.
    if (limiterOn) {
        float* sums = prefixSums.data();
        const auto sumCount = static_cast<std::uint32_t>(prefixSums.size());
        std::uint32_t j = prefixIndex;
        float h = held;
        std::int32_t counter = holdCounter;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const bool restart = level[i] > h || counter == 0;
            h = restart ? level[i] : h;
            counter = restart ? holdLength : counter - 1;
            std::uint32_t k = j + 1;
            if (k == sumCount)
                k = 0;
            const float running = sums[j] + h;
            limit[i] = (running - sums[k]) * inverseLength; // the average, for now
            sums[k] = running;
            j = k;
        }
        prefixIndex = j;
        held = h;
        holdCounter = counter;
        for (std::uint32_t i = frames; i < padded; ++i)
            limit[i] = 0.0f;
        if (ratioFactor > 0.0f) {
            const Float4 rf = splat(ratioFactor);
            for (std::uint32_t i = 0; i < padded; i += 4) {
                const Float4 x = fastLog2(load(limit + i)) / rf;
                const Float4 power = fastExp2(select(x > maxExponent, splat(maxExponent), x));
                store(limit + i, select(x >= minExponent, power, splat(0.0f)));
            }
        } else {
            std::fill(limit, limit + padded, 0.0f);
        }
    } else {
        std::fill(limit, limit + frames, 0.0f);
    }

    // Follower: c = attack while the level rises above the envelope, else
    // release; envelope = max(F, E + (envelope - E) c). F is never NaN, so
    // the maximum that ignores a NaN operand is the plain one, y > F ? y : F
    // (MAXPS with y first). Both selections are masks, not branches: the
    // level crosses the envelope at random on noise; both candidates are
    // computed and the rising one chosen.
    {
        const __m128 attack = _mm_set1_ps(attackCoef);
        const __m128 release = _mm_set1_ps(releaseCoef);
        __m128 e = _mm_set1_ps(envelope);
        for (std::uint32_t i = 0; i < frames; ++i) {
            const __m128 x = _mm_set1_ps(level[i]);
            const __m128 rising = _mm_cmpgt_ps(x, e);
            const __m128 d = _mm_sub_ps(e, x);
            const __m128 up = _mm_add_ps(x, _mm_mul_ps(d, attack));
            const __m128 down = _mm_add_ps(x, _mm_mul_ps(d, release));
            const __m128 y = _mm_or_ps(_mm_and_ps(rising, up), _mm_andnot_ps(rising, down));
            e = _mm_max_ps(y, _mm_set1_ps(limit[i]));
            env[i] = _mm_cvtss_f32(e);
        }
        envelope = _mm_cvtss_f32(e);
        for (std::uint32_t i = frames; i < padded; ++i)
            env[i] = 0.0f;
    }

    // Gain computer on Lv = log2(envelope + 0.01), tested in this order:
    //   Lv >= H + w          n = Lv - H
    //   Lv >  H - w          n = c (Lv - (H - w))²
    //   Lv <  M - w          n = Lv - M
    //   Lv <  M + w          n = -c (Lv - (M + w))²
    //   otherwise            n = 0
    // with M = threshUp + H; then the metering peak, g = 2^(-rf (H + n)) and
    // the output gain.
    const float h = threshDown;
    const float m = threshUp + h;
    const Float4 downAbove = splat(h + kneeWidth);
    const Float4 downBelow = splat(h - kneeWidth);
    const Float4 upBelow = splat(m - kneeWidth);
    const Float4 upAbove = splat(m + kneeWidth);
    const Float4 H = splat(h);
    const Float4 M = splat(m);
    const Float4 minusRf = splat(-ratioFactor);
    const Float4 gain = splat(outputGain);
    Float4 top = splat(peak.load(std::memory_order_relaxed));
    for (std::uint32_t i = 0; i < padded; i += 4) {
        const Float4 lv = fastLog2(load(env + i) + 0.01f);
        const Float4 d2 = lv - downBelow;
        const Float4 d4 = lv - upAbove;
        Float4 n = select(lv < upAbove, -kneeCurve * (d4 * d4), splat(0.0f));
        n = select(lv < upBelow, lv - M, n);
        n = select(lv > downBelow, kneeCurve * (d2 * d2), n);
        n = select(lv >= downAbove, lv - H, n);
        // The largest n, never below the peak so far (n is never NaN).
        const Mask4 counted = Int4{0, 1, 2, 3} < static_cast<std::int32_t>(frames - i);
        top = select(counted & (n > top), n, top);
        const Float4 g = fastExp2(minusRf * (H + n));
        const Float4 outL = gain * (g * load(delayedLeft + i));
        const Float4 outR = gain * (g * load(delayedRight + i));
        if (frames - i >= 4) {
            store(outLeft + i, outL);
            store(outRight + i, outR);
        } else {
            for (std::uint32_t k = 0; k < frames - i; ++k) {
                outLeft[i + k] = outL[k];
                outRight[i + k] = outR[k];
            }
        }
    }
    float largest = peak.load(std::memory_order_relaxed);
    for (int k = 0; k < 4; ++k)
        largest = top[k] > largest ? top[k] : largest;
    // Only this thread raises the peak; a concurrent takePeak may clear it
    // between load and store, and then the chunk counts towards the next query.
    if (largest > peak.load(std::memory_order_relaxed))
        peak.store(largest, std::memory_order_relaxed);
}

} // namespace Comp
