#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kiv/Parameter.h"

namespace kiv {

// The effect's parameters sorted by id, for the adapters' id-based calls.
// Ids must be unique: an effect listing one id twice is refused with
// std::invalid_argument, which the adapters turn into a failed instance
// creation (a host could never address the second parameter).
class ParameterIndex {
public:
    ParameterIndex() = default;
    explicit ParameterIndex(const std::vector<Parameter*>& params)
    {
        entries.reserve(params.size());
        for (Parameter* p : params) {
            auto it = lowerBound(p->id);
            if (it != entries.end() && it->first == p->id)
                throw std::invalid_argument("duplicate parameter id");
            entries.insert(it, {p->id, p});
        }
        // Small ids (every effect's) are also found by position: a host may
        // send an event for every frame, and each one looks its parameter up.
        if (!entries.empty() && entries.back().first < directIds) {
            direct.assign(entries.back().first + 1, nullptr);
            for (const Entry& e : entries)
                direct[e.first] = e.second;
        }
    }

    // The parameter with this id, or nullptr.
    Parameter* find(std::uint32_t id) const
    {
        if (!direct.empty())
            return id < direct.size() ? direct[id] : nullptr;
        auto it = lowerBound(id);
        return it != entries.end() && it->first == id ? it->second : nullptr;
    }
    // The parameter with this id; throws std::out_of_range("Key not found").
    Parameter& at(std::uint32_t id) const
    {
        Parameter* p = find(id);
        if (p == nullptr)
            throw std::out_of_range("Key not found");
        return *p;
    }
    std::size_t size() const { return entries.size(); }

private:
    using Entry = std::pair<std::uint32_t, Parameter*>;
    std::vector<Entry>::const_iterator lowerBound(std::uint32_t id) const
    {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const Entry& e, std::uint32_t key) { return e.first < key; });
    }
    std::vector<Entry>::iterator lowerBound(std::uint32_t id)
    {
        return std::lower_bound(entries.begin(), entries.end(), id,
                                [](const Entry& e, std::uint32_t key) { return e.first < key; });
    }
    static constexpr std::uint32_t directIds = 256;
    std::vector<Entry> entries;
    std::vector<Parameter*> direct; // by id, when every id is below directIds
};

} // namespace kiv
