// Counts heap allocations while the audio thread's work runs: parameter
// dispatch (every look-ahead setting included) and processing must not
// allocate once the sample rate is set.

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "effects/comp/Plugin.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct NullHost final : kiv::IHost {
    void setLatency(std::uint32_t) override {}
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}
};

TEST(CompAllocation, AudioThreadWorkNeverAllocates)
{
    for (const std::int32_t rate : {44100, 96000, 48000}) {
        NullHost host;
        Comp::Plugin effect{host};
        effect.setSampleRate(rate);
        effect.reset();
        std::vector<float> left(512, 0.3f), right(512, -0.7f);
        float* channels[] = {left.data(), right.data()};
        kiv::AudioBus<float> bus{false, channels, 2};
        // Posting ids grows the pending set on the main thread; not counted.
        for (const kiv::Parameter* p : effect.params)
            effect.postParameterChange(p->id);

        allocations = 0;
        counting = true;
        effect.dispatchPendingChanges(effect);
        for (const float setting : {5.0f, 0.0f, 3.0f, 5.0f, 1.0f, 4.0f}) {
            effect.limiterAttack.store(setting);
            effect.parameterChanged(effect.limiterAttack.id);
            effect.process(&bus, &bus, 512);
        }
        effect.gainReductionDb();
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "rate " << rate;
    }
}

} // namespace
