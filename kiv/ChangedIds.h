#pragma once
// The parameters that moved since an effect last looked: parameterChanged,
// which may run for every event a host sends, only notes the id, and the
// effect's updateDerived (kiv::DefersDerivedWork) takes them all at once.
// Ids from 0 to 63; an effect with larger ids keeps its own flags.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "kiv/Parameter.h"

namespace kiv {

class ChangedIds {
public:
    static constexpr std::uint32_t maxId = 63;

    void note(std::uint32_t id)
    {
        if (id <= maxId)
            bits |= std::uint64_t{1} << id;
    }

    // The ids noted so far; none are left noted.
    ChangedIds take()
    {
        ChangedIds taken = *this;
        bits = 0;
        return taken;
    }

    // Calls f(id) for every noted id, in ascending order.
    template <class F>
    void forEach(F&& f) const
    {
        for (std::uint64_t rest = bits; rest != 0; rest &= rest - 1)
            f(static_cast<std::uint32_t>(std::countr_zero(rest)));
    }

    bool empty() const { return bits == 0; }
    bool has(std::uint32_t id) const { return id <= maxId && (bits >> id & 1) != 0; }
    bool hasAny(std::initializer_list<std::uint32_t> ids) const
    {
        for (const std::uint32_t id : ids)
            if (has(id))
                return true;
        return false;
    }

private:
    std::uint64_t bits = 0;
};

// A parameter's value and modulation as the effect last applied them. Host
// values that move a parameter and bring it back within one block have, by
// the block's end, not moved it: what a change restarts (a shaper's rest
// state, a hold phase) is then left alone, as if they had never come.
class AppliedValue {
public:
    // Whether `p` stands elsewhere than when last asked (always the first
    // time); remembers where it stands now.
    bool moved(const Parameter& p)
    {
        const float v = p.get();
        const float m = p.modulation.load(std::memory_order_relaxed);
        const bool differs = !(v == value && m == modulation);
        value = v;
        modulation = m;
        return differs;
    }

private:
    float value = std::numeric_limits<float>::quiet_NaN();
    float modulation = std::numeric_limits<float>::quiet_NaN();
};

} // namespace kiv
