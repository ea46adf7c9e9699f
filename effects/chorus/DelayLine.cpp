#include "effects/chorus/DelayLine.h"

#include <algorithm>
#include <cmath>

#include "kiv/Recovery.h"

namespace Chorus {

void DelayLine::clear()
{
    if (data != nullptr)
        std::fill(data, data + 2 * static_cast<std::size_t>(frames()), 0.0);
}

bool DelayLine::scrub(std::uint32_t written)
{
    // The newest n frames end at `index`: one span of the buffer, or two
    // when they wrap past its start.
    const std::uint32_t n = std::min(written, frames());
    const std::uint32_t first = (index + 1 - n) & mask;
    const std::uint32_t tail = first + n <= frames() ? n : frames() - first; // frames from `first` on
    struct Span {
        double* begin;
        std::uint32_t count;
    };
    const Span spans[] = {{data + 2 * static_cast<std::size_t>(first), 2 * tail}, {data, 2 * (n - tail)}};
    bool found = false;
    for (const Span& s : spans) {
        if (kiv::allFinite(s.begin, s.count))
            continue;
        found = true;
        for (double* x = s.begin; x != s.begin + s.count; ++x)
            if (!std::isfinite(*x))
                *x = 0.0;
    }
    return found;
}

} // namespace Chorus
