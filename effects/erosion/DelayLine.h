#pragma once
// Modulated short delay read without aliasing: the input is integrated before
// the line and the read is differentiated after it, so each output sample is
// the mean of the input over the span the read position moved across:
//
//   I[n] = 0.9999 I[n-1] + x[n]                (leaky integral, stored)
//   U[n] = I at a delay of J[n] samples, linearly interpolated
//   y[n] = (U[n] - U[n-1]) / (1 - (J[n] - J[n-1]))
//
// With a constant delay this is the leaky integrator followed by a first
// difference: the high-pass (1 - z^-1) / (1 - 0.9999 z^-1), a step response of
// 0.9999^n. Where the read position stands still (J[n] - J[n-1] = 1) the
// quotient is 0/0; its limit, the slope of the integral under the read
// position (A - B below), is output instead.
//
// The frame count is a power of two and every index is masked, so no delay,
// however long, reads or writes outside the buffer; delays beyond the ring
// wrap around it. The delay must be non-negative and below 2^31 samples.

#include <cstdint>

#include <emmintrin.h>

#include "kiv/dsp/Pair.h"

namespace Erosion {

using Pair = kiv::Pair<double>;

// The running state of the line over a buffer it does not own: interleaved
// (left, right) frames, indexMask + 1 of them. Trivially copyable, so a block
// works on a copy held in registers. Both lanes run side by side in SSE2
// registers, each operation the one the scalar formula names, in its order.
struct DelayLine {
    double* frames = nullptr;
    std::uint32_t writeIndex = 0; // frame of the newest integral
    std::uint32_t indexMask = 0;  // frame count - 1
    Pair prevDelay;               // J of the previous frame, in samples
    Pair integrator;              // leaky integral of the input
    Pair prevRead;                // U of the previous frame

    // One frame: integrate and store `in`, read at `delay` samples per lane
    // (0 is the frame just stored), differentiate.
    Pair process(Pair in, Pair delay)
    {
        const __m128d integral = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(0.9999), load(integrator)), load(in));
        store(integrator, integral);
        writeIndex = (writeIndex + 1) & indexMask;
        _mm_storeu_pd(frames + 2 * writeIndex, integral);

        const __m128d j = load(delay);
        const __m128i k = _mm_cvttpd_epi32(j); // toward zero; j >= 0
        const __m128d frac = _mm_sub_pd(j, _mm_cvtepi32_pd(k));
        const auto kLeft = static_cast<std::uint32_t>(_mm_cvtsi128_si32(k));
        const auto kRight = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1)));
        const std::uint32_t newerLeft = (writeIndex - kLeft) & indexMask;
        const std::uint32_t newerRight = (writeIndex - kRight) & indexMask;
        const std::uint32_t olderLeft = (newerLeft - 1u) & indexMask;
        const std::uint32_t olderRight = (newerRight - 1u) & indexMask;
        const __m128d a = _mm_loadh_pd(_mm_load_sd(frames + 2 * newerLeft), frames + 2 * newerRight + 1);
        const __m128d b = _mm_loadh_pd(_mm_load_sd(frames + 2 * olderLeft), frames + 2 * olderRight + 1);
        const __m128d u = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(b, a), frac), a);

        const __m128d denominator = _mm_sub_pd(_mm_sub_pd(j, load(prevDelay)), _mm_set1_pd(1.0));
        const __m128d quotient = _mm_div_pd(_mm_sub_pd(load(prevRead), u), denominator);
        const __m128d standing = _mm_cmpeq_pd(denominator, _mm_setzero_pd());
        const __m128d out = _mm_or_pd(_mm_and_pd(standing, _mm_sub_pd(a, b)), _mm_andnot_pd(standing, quotient));
        store(prevRead, u);
        prevDelay = delay;
        Pair result;
        store(result, out);
        return result;
    }

    // Both lanes of the integrator and of the last read finite: once the
    // integrator has taken a non-finite input it never becomes finite again,
    // so this also tells whether any stored frame is non-finite.
    bool finite() const { return kiv::isFinite(integrator) && kiv::isFinite(prevRead); }

private:
    static __m128d load(const Pair& p) { return _mm_load_pd(&p.left); }
    static void store(Pair& p, __m128d v) { _mm_store_pd(&p.left, v); }
};

} // namespace Erosion
