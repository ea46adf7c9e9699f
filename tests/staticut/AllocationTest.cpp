// Parameter hand-over and block processing never allocate.
#include <gtest/gtest.h>

#include "effects/staticut/Plugin.h"
#include "tests/support/BlockAllocations.h"
#include "tests/support/EffectHarness.h"

namespace {

TEST(StaticutAllocation, HandOverAndBlocksDoNotAllocate)
{
    kivtest::EffectHarness<Staticut::Plugin> h;
    kivtest::expectNoAllocationAtAnyMaximum(h);
}

} // namespace
