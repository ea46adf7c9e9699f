// The audio thread never allocates: process and flush while active are run
// with every operator new of the process counted (the plug-in library's calls
// bind to these replacements too).
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "Plugins.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kivtest {
namespace {

// Allocations made by `f`.
template <class F>
long countAllocations(F&& f)
{
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations.load();
}

TEST(Allocation, CountingSeesThePlugInsAllocations)
{
    ClapHost host;
    ASSERT_TRUE(host.load(testEffectPath));
    EXPECT_GT(countAllocations([&] { ASSERT_TRUE(host.create()); }), 0);
}

TEST(Allocation, NoneInProcessOrFlush)
{
    ClapHost host;
    ASSERT_TRUE(host.load(testEffectPath));
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0));
    const clap_plugin* plugin = host.plugin();
    const auto* params = host.params();
    const clap_param_info cutoff = *host.paramInfoById(id::cutoff);

    EventList events;
    for (std::uint32_t t = 0; t < 64; ++t) {
        events.paramValue(id::gain, -0.1 * t).paramMod(id::cutoff, 0.01 * t, cutoff.cookie);
        events.note(CLAP_EVENT_NOTE_ON, t, 60, 0.5).midi(t, 0xe0, 0, 64).midi(t, 0xb0, 1, 10);
    }
    const clap_event_transport transport =
        makeTransport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                          CLAP_TRANSPORT_HAS_SECONDS_TIMELINE,
                      120.0, 4.0, 2.0);
    Audio in = stereoPorts(1, 256, 0.25f), out = stereoPorts(1, 256);
    const EventList none;
    for (double probe : {probe::pass, probe::changes, probe::transport, probe::events}) {
        SCOPED_TRACE(probe);
        EventList probeEvent;
        probeEvent.paramValue(id::probe, probe);
        ASSERT_TRUE(host.loadState(*host.saveState())); // every id pending again
        OutputEvents first, second, flushed;
        PreparedBlock dispatching(in, out, probeEvent, first, &transport, 256);
        PreparedBlock busy(in, out, events, second, &transport, 256);
        const long made = countAllocations([&] {
            plugin->process(plugin, dispatching.get());
            plugin->process(plugin, busy.get());
            params->flush(plugin, events.clap(), flushed.clap());
            plugin->process(plugin, dispatching.get());
        });
        EXPECT_EQ(made, 0);
        EXPECT_EQ(first.values.size(), allIds.size());
    }
}

} // namespace
} // namespace kivtest
