/*
 * Keeps a filter unit's resonance terms, state and comb line, and filters one frame at a time.
 * processSample picks the kernel family from type, then loads the state, computes the cutoff
 * terms, runs one step and stores the state back, so it gives the same bits as a block run.
 */
#include "effects/modfilter/MultiFilter.h"

#include <algorithm>
#include <cmath>

#include "effects/modfilter/Kernels.h"

namespace ModFilter {

// Starts with a one-frame comb line so an unsized unit never reads outside
// its buffer; setCombFrames gives it its real length.
MultiFilter::MultiFilter() : combBuffer(2, 0.0) {}

// Reads type for the allpass sign, so it must run again after type moves to or from AP4Plus.
void MultiFilter::setResonance(double q)
{
    const double k = 4.4 * q;
    ladderFeedback = {k, k};
    const double makeup = 1.0 + 0.5 * k;
    ladderMakeup = {makeup, makeup};
    const double twoPole = 2.4 * q;
    twoPoleFeedback = {twoPole, twoPole};
    const double notch = 3.98 * q - 1.99;
    notchFeedback = {notch, notch};
    const double qm1 = q - 1.0;
    // f peaks at q = 1 (0.99) and is 0 at q = 0; q = 0.5 gives 0.99·0.75 = 0.7425.
    const double f = 0.99 * (1.0 - qm1 * qm1);
    if (type == AP4Plus) {
        allpassFeedback = f;
        allpassGain = 1.0 + f;
    } else {
        allpassFeedback = -f;
        allpassGain = -1.0 - f;
    }
    combFeedback = 0.99 * std::sqrt(q);
}

void MultiFilter::clear()
{
    for (Pair& s : allpassState)
        s = {};
    for (Pair& s : ladderState)
        s = {};
    for (Pair& s : twoPoleState)
        s = {};
    // The HP4 kernel divides by 1 + k·shape, and 1 is its starting saturation gain.
    ladderShape = {1.0, 1.0};
    std::fill(combBuffer.begin(), combBuffer.end(), 0.0);
}

void MultiFilter::setCombFrames(std::uint32_t frames)
{
    combBuffer.assign(2 * static_cast<std::size_t>(frames), 0.0);
    combWrite = 0;
    // Comb reads and writes with & combMask, which wraps only when frames is a power of two (8
    // frames gives mask 7).
    combMask = frames - 1;
}

namespace {

// One step of the kernel K: its per-frame terms, one frame, the states back.
template <class K>
Pair runKernel(MultiFilter& unit, Pair x, Pair g)
{
    K kernel(unit);
    const Vec y = kernel.step(toVec(x), kernel.coef(toVec(g)));
    kernel.store(unit);
    return toPair(y);
}

} // namespace

Pair MultiFilter::processSample(Pair x, Pair g)
{
    using namespace kernels;
    switch (familyOf(type)) {
    case Family::TwoPole: return runKernel<TwoPole>(*this, x, g);
    case Family::Lowpass4: return runKernel<Lowpass4>(*this, x, g);
    case Family::Highpass4: return runKernel<Highpass4>(*this, x, g);
    case Family::Bandpass4: return runKernel<Bandpass4>(*this, x, g);
    case Family::Allpass4: return runKernel<Allpass4>(*this, x, g);
    case Family::Comb: return runKernel<Comb>(*this, x, g);
    default: return x;
    }
}

} // namespace ModFilter
