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

void Crossover::setSplit1(double g)
{
    lr2Split1.design(g);
    lr4Split1.design(g);
}

void Crossover::setSplit2(double g)
{
    lr2Split2.design(g);
    lowAllpass.a = lr2Split2.a;
    lr4Split2.design(g);
    lr4LowAllpass.design(g);
}

void Crossover::reset()
{
    lr2Split1.reset();
    lr2Split2.reset();
    lowAllpass.reset();
    lr4Split1.reset();
    lr4Split2.reset();
    lr4LowAllpass.reset();
}

} // namespace Bandcleave
