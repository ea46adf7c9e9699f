#include "effects/chorus/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace Chorus {

void DelayLine::clear()
{
    if (data != nullptr)
        std::fill(data, data + 2 * static_cast<std::size_t>(frames()), 0.0);
}

bool DelayLine::scrub(std::uint32_t written)
{
    const std::uint32_t n = std::min(written, frames());
    // x * 0 is 0 for every finite x and NaN otherwise: one branch per block.
    kiv::Pair<double> poison;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double* frame = data + 2 * static_cast<std::size_t>((index - k) & mask);
        poison += kiv::Pair<double>{frame[0], frame[1]} * 0.0;
    }
    if (kiv::isFinite(poison))
        return false;
    for (std::uint32_t k = 0; k < n; ++k) {
        double* frame = data + 2 * static_cast<std::size_t>((index - k) & mask);
        for (int lane = 0; lane < 2; ++lane)
            if (!std::isfinite(frame[lane]))
                frame[lane] = 0.0;
    }
    return true;
}

} // namespace Chorus
