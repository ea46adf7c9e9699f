#pragma once
// Two- or three-band Linkwitz-Riley crossover of one stereo signal into three
// stereo outputs (low, mid, high), second or fourth order.
//
//   second order: low = AP1(2) LP2(1), mid = -LP2(2) HP2(1), high = HP2(2) HP2(1)
//                 two bands: LP2(1), -HP2(1), 0
//   fourth order: low = (LP4(2) + HP4(2)) LP4(1), mid = LP4(2) HP4(1),
//                 high = HP4(2) HP4(1); two bands: LP4(1), HP4(1), 0
//
// The low band goes through an allpass matching split 2 so that the outputs
// sum to an allpass in every mode. Splits are not reordered: split 2 below
// split 1 still sums to an allpass, the mid band just passes little.
//
// Filters not used by the current mode keep their states; a mode change
// continues the newly used filters where they stopped.

#include <cstdint>

#include "effects/bandcleave/LinkwitzRiley.h"

namespace Bandcleave {

class Crossover {
public:
    Crossover();

    // Prewarped cutoffs (see warpedCutoff).
    void setSplit1(double g);
    void setSplit2(double g);
    void setOrder4(bool on) { order4 = on; }
    void setThreeBand(bool on) { threeBand = on; }
    bool isOrder4() const { return order4; }
    bool isThreeBand() const { return threeBand; }

    // Clears every filter state, used by the current mode or not.
    void reset();

    // out[bus][channel]; bus 0 may share its buffers with the input, since
    // both input samples of a frame are read before any output is written.
    // The mode is read once per block. Frames of zero write nothing.
    template <class Sample>
    void process(const Sample* inLeft, const Sample* inRight, Sample* const (&out)[3][2], std::uint32_t frames)
    {
        if (order4) {
            if (threeBand)
                run<true, true>(inLeft, inRight, out, frames);
            else
                run<true, false>(inLeft, inRight, out, frames);
        } else {
            if (threeBand)
                run<false, true>(inLeft, inRight, out, frames);
            else
                run<false, false>(inLeft, inRight, out, frames);
        }
    }

private:
    struct Bands {
        Pair low, mid, high;
    };

    template <bool Order4, bool ThreeBand>
    Bands frame(Pair x)
    {
        if constexpr (!Order4) {
            const Lr2Split::Bands a = lr2Split1.split(x);
            if constexpr (!ThreeBand) {
                return {a.lo, a.hn, Pair{}};
            } else {
                const Pair low = lowAllpass.process(a.lo);
                const Lr2Split::Bands b = lr2Split2.split(a.hn);
                return {low, b.lo, b.hn};
            }
        } else {
            const Lr4Split::Bands a = lr4Split1.split(x);
            if constexpr (!ThreeBand) {
                return {a.lp, a.hp, Pair{}};
            } else {
                const Pair low = lr4LowAllpass.allpass(a.lp);
                const Lr4Split::Bands b = lr4Split2.split(a.hp);
                return {low, b.lp, b.hp};
            }
        }
    }

    template <bool Order4, bool ThreeBand, class Sample>
    void run(const Sample* inLeft, const Sample* inRight, Sample* const (&out)[3][2], std::uint32_t frames)
    {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const Pair x{static_cast<double>(inLeft[i]), static_cast<double>(inRight[i])};
            const Bands y = frame<Order4, ThreeBand>(x);
            out[0][0][i] = static_cast<Sample>(y.low.left);
            out[0][1][i] = static_cast<Sample>(y.low.right);
            out[1][0][i] = static_cast<Sample>(y.mid.left);
            out[1][1][i] = static_cast<Sample>(y.mid.right);
            out[2][0][i] = static_cast<Sample>(y.high.left);
            out[2][1][i] = static_cast<Sample>(y.high.right);
        }
    }

    Lr2Split lr2Split1;     // split 1
    Lr2Split lr2Split2;     // split 2, on the upper band
    Allpass1 lowAllpass;    // split 2's allpass, on the low band
    Lr4Split lr4Split1;     // split 1
    Lr4Split lr4Split2;     // split 2, on the upper band
    Lr4Split lr4LowAllpass; // split 2 run as allpass, on the low band
    bool order4 = false;
    bool threeBand = false;
};

} // namespace Bandcleave
