#pragma once
// A parameter that stores the cube root of its shown value, so a host's linear
// range spends most of its travel on small values (the compressor's Attack:
// half of the range is 2.5 ms of 20 ms). The cube of a float cube root need
// not give the value back (20 returns as 20.000002), so the ends of the
// stored range show exactly the shown ends they were made from.

#include <cmath>
#include <cstdint>
#include <ostream>

#include "kiv/Parameter.h"

class ParameterCubic : public kiv::Parameter {
public:
    // min, max and initial are shown values; the initial value is clamped into
    // the stored range.
    ParameterCubic(std::uint32_t id, const char* name, const char* unit, float min, float max, float initial,
                   std::int32_t decimals)
        : kiv::Parameter(id, name, unit, true, kiv::Continuous, std::cbrt(min), std::cbrt(max),
                         clampInto(std::cbrt(initial), std::cbrt(min), std::cbrt(max))),
          decimals(decimals), shownMin(min), shownMax(max)
    {
    }

    // stored^3, the first product first, in single precision; the ends exact
    float toExternal(float stored) const override
    {
        if (stored == this->min)
            return shownMin;
        if (stored == this->max)
            return shownMax;
        return stored * stored * stored;
    }
    float fromExternal(float shown) const override { return std::cbrt(shown); }
    void format(std::ostream& out, float shown) const override;

    const std::int32_t decimals;
    const float shownMin;
    const float shownMax;

private:
    static float clampInto(float v, float lo, float hi) { return v < lo ? lo : (hi < v ? hi : v); }
};
