#pragma once
// Sine folder anti-aliased by its antiderivative: f(x) = sin x, F(x) = -cos x,
// both from fastCos (sin x = fastCos(x - π/2)). Each output is the mean of f
// over the segment from the previous input to the new one,
// (cos x₋₁ - cos x) / (x - x₋₁); for steps below 1e-4, per lane, sin x itself.
// The history keeps the cosine of the previous input.

#include <emmintrin.h>

#include "effects/clipper/FastCos.h"
#include "effects/clipper/Lanes.h"
#include "kiv/dsp/Pair.h"

namespace Clipper {

class FoldShaper {
public:
    using Pair = kiv::Pair<double>;

    static double value(double x) { return fastCos(x - cosine::halfPi); }

    Pair step(Pair input)
    {
        using namespace lanes;
        const Pair cosX = fastCos(input);
        const __m128d x = load(input);
        const __m128d delta = _mm_sub_pd(x, load(lastInput));
        __m128d y = _mm_div_pd(_mm_sub_pd(load(lastCos), load(cosX)), delta);
        const __m128d small = _mm_cmplt_pd(abs(delta), both(fallbackStep));
        if (_mm_movemask_pd(small) != 0) {
            const Pair sine = fastCos(store(_mm_sub_pd(x, both(cosine::halfPi))));
            y = select(small, load(sine), y);
        }
        lastInput = input;
        lastCos = cosX;
        return store(y);
    }

    // Histories as after a constant input `bias`.
    void rest(double bias)
    {
        lastInput = Pair::both(bias);
        lastCos = Pair::both(fastCos(bias));
    }
    // Histories as after a silent input, whatever the bias.
    void restart()
    {
        lastInput = Pair{};
        lastCos = Pair::both(1.0);
    }

    static constexpr double fallbackStep = 0.0001;

    Pair lastInput;
    Pair lastCos;
};

} // namespace Clipper
