#include "effects/bandcleave/Crossover.h"

#include <cmath>

namespace Bandcleave {

Crossover::Crossover()
{
    // Placeholder design at 0.49 fs until the sample rate is known.
    const double g = std::tan(maxSplitRatio * piF);
    setSplit1(g);
    setSplit2(g);
}

// Fourth-order filters that hold signal glide to a new cutoff; while second
// order plays they wait, and glide from where they stopped once fourth order
// plays again, so that they never resume with states of another cutoff.
// Empty filters (after a reset) take the new cutoff at once: there is
// nothing to crack.
void Crossover::setSplit1(double g)
{
    lr2Split1.design(g);
    if (lr4Split1.holdsSignal()) {
        glide1.glideTo(g);
    } else {
        glide1.jumpTo(g);
        lr4Split1.design(g);
    }
}

void Crossover::setSplit2(double g)
{
    lr2Split2.design(g);
    lowAllpass.a = lr2Split2.a;
    if (lr4Split2.holdsSignal() || lr4LowAllpass.holdsSignal()) {
        glide2.glideTo(g);
    } else {
        glide2.jumpTo(g);
        designLr4Split2(g);
    }
}

void Crossover::reset()
{
    lr2Split1.reset();
    lr2Split2.reset();
    lowAllpass.reset();
    lr4Split1.reset();
    lr4Split2.reset();
    lr4LowAllpass.reset();
    if (glide1.moving()) {
        glide1.jumpTo(glide1.target);
        lr4Split1.design(glide1.g);
    }
    if (glide2.moving()) {
        glide2.jumpTo(glide2.target);
        designLr4Split2(glide2.g);
    }
}

} // namespace Bandcleave
