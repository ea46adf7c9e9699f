#pragma once
// The parameters that moved since an effect last looked: parameterChanged,
// which may run for every event a host sends, only notes the id, and the
// effect's updateDerived (kiv::DefersDerivedWork) takes them all at once.
// Ids from 0 to 63; an effect with larger ids keeps its own flags.

#include <cstdint>
#include <initializer_list>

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

} // namespace kiv
