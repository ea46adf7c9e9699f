#pragma once
// Parameter model. A parameter holds a stored value in [min, max]; its kind
// converts between the stored value and the shown value the user sees and
// types, and formats shown values as text (without the unit).
//
// Values are written on one thread and read on another, so `value` and
// `modulation` are relaxed atomics: one whole 32-bit access each.

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>

namespace kiv {

enum ParameterKind : std::int32_t { Continuous = 0, Stepped = 1, List = 2 };

class Parameter {
public:
    const std::uint32_t id;
    const char* const name;
    const char* const unit;
    const bool automatable;
    const std::int32_t kind;
    const float min;
    const float max;
    std::atomic<float> value;
    std::atomic<float> modulation{0.0f};
    // The stored value a host resets the parameter to: its value when the
    // effect was constructed, recorded by the adapters (recordDefaults) before
    // any state is loaded. Main thread only.
    float defaultValue;

    virtual float toExternal(float stored) const = 0;
    virtual float fromExternal(float shown) const = 0;
    virtual void format(std::ostream& out, float shown) const = 0;

    // Stores a new value, clamped to [min, max]. A value that is not finite is
    // refused and the previous value kept; returns whether it was stored.
    bool store(float stored)
    {
        if (!std::isfinite(stored))
            return false;
        value.store(clamp(stored), std::memory_order_relaxed);
        return true;
    }
    // Sets the modulation offset; a non-finite offset is refused.
    bool modulate(float offset)
    {
        if (!std::isfinite(offset))
            return false;
        modulation.store(offset, std::memory_order_relaxed);
        return true;
    }

    float get() const { return value.load(std::memory_order_relaxed); }
    // clamp(value + modulation, min, max)
    float modulated() const { return clamp(get() + modulation.load(std::memory_order_relaxed)); }
    // (value - min) / (max - min), in float
    float fraction() const { return (get() - min) / (max - min); }
    // List parameters: the stored value rounded to the nearest index.
    long index() const { return std::lroundf(get()); }
    // Switches: on from 0.5.
    bool on() const { return get() >= 0.5f; }

    float clamp(float v) const { return v < min ? min : (max < v ? max : v); }

    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

protected:
    Parameter(std::uint32_t id, const char* name, const char* unit, bool automatable, std::int32_t kind,
              float min, float max, float initial)
        : id(id), name(name), unit(unit), automatable(automatable), kind(kind), min(min), max(max), value(initial),
          defaultValue(initial)
    {
    }
    // Parameters are members of their effect and never deleted through a base pointer.
    ~Parameter() = default;
};

class ParameterLinear : public Parameter {
public:
    ParameterLinear(std::uint32_t id, const char* name, const char* unit, float min, float max, float initial,
                    std::int32_t decimals)
        : Parameter(id, name, unit, true, Continuous, min, max, initial), decimals(decimals)
    {
    }
    float toExternal(float stored) const override { return stored; }
    float fromExternal(float shown) const override { return shown; }
    void format(std::ostream& out, float shown) const override;

    const std::int32_t decimals;
};

class ParameterPercent : public ParameterLinear {
public:
    ParameterPercent(std::uint32_t id, const char* name, float initial)
        : ParameterLinear(id, name, "%", 0.0f, 100.0f, initial, 1)
    {
    }
};

// Stores base-2 logarithms of the shown values, so a host's linear range and a
// modulation offset of 1.0 both move the shown value by octaves. 2^log2(x) in
// single precision need not give x back (22000 returns as 21999.998), so the
// ends of the stored range show exactly the shown ends they were made from.
class ParameterLog : public Parameter {
public:
    ParameterLog(std::uint32_t id, const char* name, const char* unit, float min, float max, float initial,
                 std::int32_t decimals)
        : Parameter(id, name, unit, true, Continuous, std::log2(min), std::log2(max), std::log2(initial)),
          decimals(decimals), shownMin(min), shownMax(max)
    {
    }
    float toExternal(float stored) const override
    {
        if (stored == this->min)
            return shownMin;
        if (stored == this->max)
            return shownMax;
        return std::exp2(stored);
    }
    float fromExternal(float shown) const override { return std::log2(shown); }
    void format(std::ostream& out, float shown) const override;

    const std::int32_t decimals;
    const float shownMin;
    const float shownMax;
};

class ParameterEnum : public Parameter {
public:
    ParameterEnum(std::uint32_t id, const char* name, const char* const* names, std::size_t count,
                  float initialIndex)
        : Parameter(id, name, "", true, List, 0.0f, static_cast<float>(count - 1), initialIndex), names(names),
          count(count)
    {
    }
    // The entries and their count from one array of names.
    template <std::size_t N>
    ParameterEnum(std::uint32_t id, const char* name, const char* const (&names)[N], float initialIndex)
        : ParameterEnum(id, name, names, N, initialIndex)
    {
    }
    ParameterEnum(std::uint32_t id, const char* name, std::span<const char* const> names, float initialIndex)
        : ParameterEnum(id, name, names.data(), names.size(), initialIndex)
    {
    }
    float toExternal(float stored) const override { return stored; }
    float fromExternal(float shown) const override { return shown; }
    void format(std::ostream& out, float shown) const override;

    const char* const* const names;
    const std::size_t count;
};

class ParameterSwitch : public Parameter {
public:
    ParameterSwitch(std::uint32_t id, const char* name, float initial)
        : Parameter(id, name, "", true, List, 0.0f, 1.0f, initial)
    {
    }
    float toExternal(float stored) const override { return stored >= 0.5f ? 1.0f : 0.0f; }
    float fromExternal(float shown) const override { return shown >= 0.5f ? 1.0f : 0.0f; }
    void format(std::ostream& out, float shown) const override;
};

class ParameterInt : public Parameter {
public:
    ParameterInt(std::uint32_t id, const char* name, const char* unit, float min, float max, float initial)
        : Parameter(id, name, unit, true, Stepped, min, max, initial)
    {
    }
    float toExternal(float stored) const override { return stored; }
    float fromExternal(float shown) const override { return shown; }
    void format(std::ostream& out, float shown) const override;
};

// Records every parameter's current value as its default. The adapters call it
// once, right after constructing the effect and before any state is loaded.
template <class Params>
void recordDefaults(const Params& params)
{
    for (Parameter* p : params)
        p->defaultValue = p->get();
}

} // namespace kiv
