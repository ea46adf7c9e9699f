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

#include "kiv/dsp/Pair.h"

namespace Erosion {

using Pair = kiv::Pair<double>;

// The running state of the line over a buffer it does not own: interleaved
// (left, right) frames, indexMask + 1 of them. Trivially copyable, so a block
// works on a copy held in registers.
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
        integrator = 0.9999 * integrator + in;
        writeIndex = (writeIndex + 1) & indexMask;
        frames[2 * writeIndex] = integrator.left;
        frames[2 * writeIndex + 1] = integrator.right;
        const Pair out{lane(0, delay.left), lane(1, delay.right)};
        prevDelay = delay;
        return out;
    }

    // Both lanes of the integrator and of the last read finite: once the
    // integrator has taken a non-finite input it never becomes finite again,
    // so this also tells whether any stored frame is non-finite.
    bool finite() const { return kiv::isFinite(integrator) && kiv::isFinite(prevRead); }

private:
    double lane(int side, double j)
    {
        const auto k = static_cast<std::int32_t>(j); // toward zero; j >= 0
        const double frac = j - static_cast<double>(k);
        const std::uint32_t newer = (writeIndex - static_cast<std::uint32_t>(k)) & indexMask;
        const std::uint32_t older = (newer - 1u) & indexMask;
        const double a = frames[2 * newer + side];
        const double b = frames[2 * older + side];
        const double u = (b - a) * frac + a;
        const double denominator = (j - prevDelay[side]) - 1.0;
        const double out = denominator == 0.0 ? a - b : (prevRead[side] - u) / denominator;
        prevRead[side] = u;
        return out;
    }
};

} // namespace Erosion
