#pragma once
// An effect class's parameters against a table of rows, in listing order:
// id, name, unit, kind, automation, stored range and initial stored value
// (the shared suites' rows are the same rows; see tests/deliverables/Row.h).

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/Parameter.h"

namespace kivtest {

// One parameter as a host lists it, in the effect's listing order.
struct ParamRow {
    std::uint32_t id;
    const char* name;
    const char* unit;
    std::int32_t kind; // kiv::Continuous, kiv::Stepped or kiv::List
    bool automatable;
    float min;     // stored range and initial stored value (a logarithmic
    float max;     // parameter stores log2 of its shown value)
    float initial;
    std::vector<const char*> entries{}; // a list's entry names, by index
};

// The text the parameter shows for a shown value, without the unit.
inline std::string text(const kiv::Parameter& p, float shown)
{
    std::ostringstream out;
    p.format(out, shown);
    return out.str();
}

template <class Params>
void expectParameterTable(const Params& params, std::span<const ParamRow> expected)
{
    ASSERT_EQ(params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const kiv::Parameter& q = *params[i];
        EXPECT_EQ(q.id, expected[i].id) << i;
        EXPECT_STREQ(q.name, expected[i].name) << i;
        EXPECT_STREQ(q.unit, expected[i].unit) << i;
        EXPECT_EQ(q.kind, expected[i].kind) << i;
        EXPECT_EQ(q.automatable, expected[i].automatable) << i;
        EXPECT_EQ(q.min, expected[i].min) << i;
        EXPECT_EQ(q.max, expected[i].max) << i;
        EXPECT_EQ(q.get(), expected[i].initial) << i;
    }
}

} // namespace kivtest
