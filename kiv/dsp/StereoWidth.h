#pragma once

namespace kiv {

struct WidthGains {
    double direct;
    double cross;
};

// Width u (0 mono, 1 unchanged, 2 difference only): left = L·direct + R·cross,
// right = R·direct + L·cross.
inline WidthGains stereoWidthGains(double u)
{
    const double cross = 0.7 - 0.7 * u;
    const double direct = u <= 1.0 ? 0.7 + 0.3 * u : 1.3 - 0.3 * u;
    return {direct, cross};
}

} // namespace kiv
