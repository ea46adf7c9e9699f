#include "effects/crusher/SampleHold.h"

#include <cmath>

namespace Crusher {

std::int32_t SampleHold::periodFor(double sampleRate, double frequency)
{
    const double r = (sampleRate + sampleRate) / frequency;
    // Guards the conversion: a zero or non-finite frequency holds as long as possible.
    if (!(r < 2147483647.0))
        return 2147483647;
    std::int32_t n = static_cast<std::int32_t>(r);
    if (r > std::sqrt((1.0 + n) * n))
        ++n;
    return n >= 3 ? n : 2;
}

} // namespace Crusher
