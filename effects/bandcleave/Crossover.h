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
//
// A split that moves glides the fourth-order filters to its new cutoff over
// CutoffGlide::frames frames of fourth-order play (see CutoffGlide.h), unless
// they are empty; second order takes the new cutoff at once, its states
// carried over (see Lr2Split). At a steady setting both play exactly as they
// would without either.

#include <cstdint>

#include "effects/bandcleave/CutoffGlide.h"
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

    // Clears every filter state, used by the current mode or not, and puts
    // gliding splits at their targets.
    void reset();

    // out[bus][channel]; bus 0 may share its buffers with the input, since
    // both input samples of a frame are read before any output is written.
    // The mode is read once per block. Frames of zero write nothing.
    template <class Sample>
    void process(const Sample* inLeft, const Sample* inRight, Sample* const (&out)[3][2], std::uint32_t frames)
    {
        if (order4) {
            if (threeBand)
                run<true, true>(inLeft, inRight, out, glide<true>(inLeft, inRight, out, frames), frames);
            else
                run<true, false>(inLeft, inRight, out, glide<false>(inLeft, inRight, out, frames), frames);
        } else {
            if (threeBand)
                run<false, true>(inLeft, inRight, out, 0, frames);
            else
                run<false, false>(inLeft, inRight, out, 0, frames);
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

    // Frames `from` to `frames` - 1.
    template <bool Order4, bool ThreeBand, class Sample>
    void run(const Sample* inLeft, const Sample* inRight, Sample* const (&out)[3][2], std::uint32_t from,
             std::uint32_t frames)
    {
        for (std::uint32_t i = from; i < frames; ++i)
            store(out, i, frame<Order4, ThreeBand>(input(inLeft, inRight, i)));
    }

    // Fourth-order frames while a split glides, each with its own design;
    // returns how many frames it played.
    template <bool ThreeBand, class Sample>
    std::uint32_t glide(const Sample* inLeft, const Sample* inRight, Sample* const (&out)[3][2], std::uint32_t frames)
    {
        std::uint32_t i = 0;
        for (; i < frames && (glide1.moving() || glide2.moving()); ++i) {
            if (glide1.moving())
                lr4Split1.design(glide1.step());
            if (glide2.moving())
                designLr4Split2(glide2.step());
            store(out, i, frame<true, ThreeBand>(input(inLeft, inRight, i)));
        }
        return i;
    }

    template <class Sample>
    static Pair input(const Sample* inLeft, const Sample* inRight, std::uint32_t i)
    {
        return {static_cast<double>(inLeft[i]), static_cast<double>(inRight[i])};
    }

    template <class Sample>
    static void store(Sample* const (&out)[3][2], std::uint32_t i, const Bands& y)
    {
        out[0][0][i] = static_cast<Sample>(y.low.left);
        out[0][1][i] = static_cast<Sample>(y.low.right);
        out[1][0][i] = static_cast<Sample>(y.mid.left);
        out[1][1][i] = static_cast<Sample>(y.mid.right);
        out[2][0][i] = static_cast<Sample>(y.high.left);
        out[2][1][i] = static_cast<Sample>(y.high.right);
    }

    void designLr4Split2(double g)
    {
        lr4Split2.design(g);
        lr4LowAllpass.design(g);
    }

    Lr2Split lr2Split1;     // split 1
    Lr2Split lr2Split2;     // split 2, on the upper band
    Allpass1 lowAllpass;    // split 2's allpass, on the low band
    Lr4Split lr4Split1;     // split 1
    Lr4Split lr4Split2;     // split 2, on the upper band
    Lr4Split lr4LowAllpass; // split 2 run as allpass, on the low band
    CutoffGlide glide1;     // the fourth-order designs of split 1
    CutoffGlide glide2;     // and of split 2
    bool order4 = false;
    bool threeBand = false;
};

} // namespace Bandcleave
