// Parameter hand-over and block processing never allocate.
#include <gtest/gtest.h>

#include "effects/clipper/Plugin.h"
#include "tests/support/BlockAllocations.h"
#include "tests/support/EffectHarness.h"

namespace {

TEST(ClipperAllocation, HandOverAndBlocksDoNotAllocate)
{
    kivtest::EffectHarness<Clipper::Plugin> h;
    kivtest::expectNoAllocationAtAnyMaximum(h);
}

} // namespace
