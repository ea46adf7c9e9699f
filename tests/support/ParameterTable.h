#pragma once
// An effect class's parameters against a test's table, in listing order:
// id, name, unit, kind, automation, stored range and initial stored value.

#include <cstdint>
#include <span>

#include <gtest/gtest.h>

#include "kiv/Parameter.h"

namespace kivtest {

struct ParamSpec {
    std::uint32_t id;
    const char* name;
    const char* unit;
    std::int32_t kind; // kiv::Continuous, kiv::Stepped or kiv::List
    bool automatable;
    float min, max, value;
};

template <class Params>
void expectParameterTable(const Params& params, std::span<const ParamSpec> expected)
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
        EXPECT_EQ(q.get(), expected[i].value) << i;
    }
}

} // namespace kivtest
