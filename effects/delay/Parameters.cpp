/*
 * Maps Feedback between stored and shown values in both directions and tests whether the cut
 * filters are engaged, a test shared by their text and their engaged() calls.
 */
#include "effects/delay/Parameters.h"

#include "kiv/Text.h"

namespace Delay {

float ParameterHyper::toExternal(float stored) const { return -7500.0f / (stored + 50.0f) + 150.0f; }

float ParameterHyper::fromExternal(float shown) const
{
    // NaN passes the clamp unchanged and is refused when stored.
    const float x = shown < 0.0f ? 0.0f : (100.0f < shown ? 100.0f : shown);
    // Shown 90 gives 7500 / 60 - 50 = 75, and shown 120 clamps to 100, giving stored 100.
    return 7500.0f / (150.0f - x) - 50.0f;
}

void ParameterHyper::format(std::ostream& out, float shown) const { kiv::writeFloat(out, shown, 1); }

namespace {

float position(const kiv::Parameter& p, float stored) { return (stored - p.min) / (p.max - p.min); }

} // namespace

bool lowCutEngaged(const kiv::Parameter& p, float stored) { return position(p, stored) > 0.001f; }

bool highCutEngaged(const kiv::Parameter& p, float stored) { return position(p, stored) < 0.999f; }

void ParameterLocut::format(std::ostream& out, float shown) const
{
    // format receives the shown frequency, so it is turned back into a stored value first; the
    // text then agrees with engaged(), which tests the stored value.
    if (lowCutEngaged(*this, fromExternal(shown)))
        kiv::writeFloat(out, shown, static_cast<unsigned>(decimals));
    else
        out << "<off>";
}

void ParameterHicut::format(std::ostream& out, float shown) const
{
    if (highCutEngaged(*this, fromExternal(shown)))
        kiv::writeFloat(out, shown, static_cast<unsigned>(decimals));
    else
        out << "<off>";
}

} // namespace Delay
