#pragma once
// The delay's own parameter kinds.
//
// ParameterHyper (Feedback): stored 0..100 maps onto the shown percentage by
// shown = 150 - 7500 / (stored + 50), so stored 0, 25, 50, 75, 100 show
// 0, 50, 75, 90, 100: a host control moving linearly over the stored range is
// finer near 100 %. Single precision throughout.
//
// ParameterLocut / ParameterHicut: logarithmic frequencies whose text is
// "<off>" at the end of the range where the filter is bypassed, by the same
// test the engine applies (cutEngaged below).

#include "kiv/Parameter.h"

namespace Delay {

class ParameterHyper : public kiv::Parameter {
public:
    ParameterHyper(std::uint32_t id, const char* name, const char* unit, float min, float max, float initial)
        : kiv::Parameter(id, name, unit, true, kiv::Continuous, min, max, initial)
    {
    }
    // -7500 / (v + 50) + 150
    float toExternal(float stored) const override;
    // 7500 / (150 - x) - 50, with x first clamped to the shown range 0..100:
    // the curve has a pole at 150 and turns negative above it, so a typed
    // value beyond the maximum would otherwise land on 0 %.
    float fromExternal(float shown) const override;
    // One decimal.
    void format(std::ostream& out, float shown) const override;
};

// Whether a cut filter is engaged for a stored value: its position
// p = (stored - min) / (max - min) in single precision is above 0.001 (Low
// Cut) or below 0.999 (High Cut).
bool lowCutEngaged(const kiv::Parameter& p, float stored);
bool highCutEngaged(const kiv::Parameter& p, float stored);

class ParameterLocut : public kiv::ParameterLog {
public:
    using kiv::ParameterLog::ParameterLog;
    void format(std::ostream& out, float shown) const override;
    bool engaged() const { return lowCutEngaged(*this, get()); }
};

class ParameterHicut : public kiv::ParameterLog {
public:
    using kiv::ParameterLog::ParameterLog;
    void format(std::ostream& out, float shown) const override;
    bool engaged() const { return highCutEngaged(*this, get()); }
};

} // namespace Delay
