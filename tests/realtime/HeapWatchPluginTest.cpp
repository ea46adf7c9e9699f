// The checks would pass vacuously if a plug-in library's allocations bypassed
// the replaced allocation functions (say, with its own copy of the C++
// runtime): creating an instance inside a loaded library must be seen, and
// traced to that library.

#include <gtest/gtest.h>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/realtime/HeapWatch.h"
#include "tests/realtime/Noise.h"
#include "tests/support/Bundles.h"

namespace realtime {
namespace {

TEST(HeapWatch, SeesAllocationsInsideALoadedPlugin)
{
    const vst3host::Module module(kivtest::vst3Path("kivTestEffect"));
    Steinberg::PClassInfo info{};
    ASSERT_EQ(module.factory()->getClassInfo(0, &info), Steinberg::kResultOk);

    void* object = nullptr;
    std::size_t allocations = 0;
    std::string caller;
    {
        HeapWatch watch;
        module.factory()->createInstance(info.cid, Steinberg::Vst::IComponent::iid, &object);
        allocations = watch.allocations();
        caller = watch.firstCaller();
    }
    ASSERT_NE(object, nullptr);
    static_cast<Steinberg::Vst::IComponent*>(object)->release();
    EXPECT_GT(allocations, 0u);
    EXPECT_NE(caller.find("kivTestEffect"), std::string::npos) << caller;
}

} // namespace
} // namespace realtime
