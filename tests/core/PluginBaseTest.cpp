/*
 * Tests how PluginBase hands parameter changes from posting threads to the audio side, and how it
 * saves and loads state. postParameterChange queues an id. Once a block, dispatchPendingChanges
 * takes the queued ids while it holds the effect's mutex, calls parameterChanged for each in
 * ascending order, then calls updateDerived if the effect has one; if the mutex is busy, the ids
 * wait for the next call. saveState and loadState go through the chunk Writer and Reader, and a
 * load posts the ids it stores, so the effect hears them at the next dispatch.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "kiv/EffectTraits.h"
#include "kiv/PluginBase.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

const char* const modes[] = {"Low", "Mid", "High", "Band"};

// Parameters listed out of id order, as several effects do.
struct RecordingEffect : kiv::PluginBase {
    // params lists ids 8, 0, 1, 7 out of order so the tests can show that dispatch and save still
    // go by ascending id.
    explicit RecordingEffect(kiv::IHost& host) : kiv::PluginBase(host) { params = {&p8, &p0, &p1, &p7}; }

    void setSampleRate(std::int32_t) {}
    void reset() {}
    void parameterChanged(std::uint32_t id) { changed.push_back(id); }
    template <class S>
    void process(const kiv::AudioBus<S>*, kiv::AudioBus<S>*, std::uint32_t)
    {
    }

    kiv::ParameterEnum p8{8, "Mode", modes, 4, 3};
    kiv::ParameterLog p0{0, "Cutoff", "Hz", 10.0f, 22000.0f, 1000.0f, 1};
    kiv::ParameterLinear p1{1, "Gain", "dB", -24.0f, 24.0f, 0.0f, 1};
    kiv::ParameterSwitch p7{7, "Sync", 1};
    std::vector<std::uint32_t> changed;
};
static_assert(kiv::Effect<RecordingEffect>);
static_assert(kiv::inputBusCount<RecordingEffect> == 1 && kiv::outputBusCount<RecordingEffect> == 1);
static_assert(!kiv::OffersGainReduction<RecordingEffect>);

// Runs `f` while another thread holds the effect's lock, as a state load
// on the main thread does.
template <class F>
void whileLockIsHeld(kiv::PluginBase& effect, F&& f)
{
    // locked tells the caller the holder thread has the mutex, and release lets the holder go once
    // f has run.
    std::atomic<bool> locked{false}, release{false};
    std::thread holder([&] {
        effect.mutex.lock();
        locked = true;
        while (!release)
            std::this_thread::yield();
        effect.mutex.unlock();
    });
    // Waiting here makes sure f runs only after the other thread holds the mutex.
    while (!locked)
        std::this_thread::yield();
    f();
    release = true;
    holder.join();
}

class HandOver : public ::testing::Test {
protected:
    kivtest::EffectHost host;
    RecordingEffect effect{host};
};

TEST_F(HandOver, DispatchesPendingIdsOnceInAscendingOrder)
{
    // Id 8 is posted twice but delivered once. Delivery goes by ascending id, not by posting
    // order, and a second dispatch finds nothing.
    for (std::uint32_t id : {8u, 0u, 1u, 7u, 8u})
        effect.postParameterChange(id);
    effect.dispatchPendingChanges(effect);
    EXPECT_EQ(effect.changed, (std::vector<std::uint32_t>{0, 1, 7, 8}));
    effect.changed.clear();
    effect.dispatchPendingChanges(effect);
    EXPECT_TRUE(effect.changed.empty());
    EXPECT_TRUE(effect.dispatching.empty());
}

TEST_F(HandOver, BusyLockDefersEverythingToTheNextBlock)
{
    effect.postParameterChange(3);
    effect.postParameterChange(5);
    effect.dispatchPendingChanges(effect);
    effect.changed.clear();

    effect.postParameterChange(1);
    // With the mutex held elsewhere, the dispatch delivers nothing, and id 1 stays queued for the
    // next call.
    whileLockIsHeld(effect, [&] {
        effect.dispatchPendingChanges(effect);
        EXPECT_TRUE(effect.changed.empty());
        EXPECT_EQ(effect.dispatching, (kiv::PluginBase::IdSet{3, 5}));
    });

    effect.dispatchPendingChanges(effect);
    EXPECT_EQ(effect.changed, (std::vector<std::uint32_t>{1}));
}

TEST_F(HandOver, ConcurrentPostsReachTheAudioSideExactlyOnce)
{
    constexpr std::uint32_t count = 2000;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        for (std::uint32_t id = 0; id < count; ++id)
            effect.postParameterChange(id);
        done = true;
    });
    std::vector<std::uint32_t> seen;
    // Dispatches while the poster runs, and each batch must be sorted. Once the poster is done and
    // the queue looks empty, one more dispatch after join collects anything left.
    while (!done || !effect.pendingChanges.empty()) {
        effect.changed.clear();
        effect.dispatchPendingChanges(effect);
        EXPECT_TRUE(std::is_sorted(effect.changed.begin(), effect.changed.end()));
        seen.insert(seen.end(), effect.changed.begin(), effect.changed.end());
    }
    poster.join();
    effect.changed.clear();
    effect.dispatchPendingChanges(effect);
    seen.insert(seen.end(), effect.changed.begin(), effect.changed.end());
    std::sort(seen.begin(), seen.end());
    // Exactly 2000 ids, each seen once: none lost and none repeated between batches.
    ASSERT_EQ(seen.size(), count);
    for (std::uint32_t id = 0; id < count; ++id)
        EXPECT_EQ(seen[id], id);
}

// An effect that defers its derived work, logging its calls in order: an id
// for parameterChanged, -1 for updateDerived.
struct DeferringEffect : RecordingEffect {
    using RecordingEffect::RecordingEffect;
    void parameterChanged(std::uint32_t id) { calls.push_back(static_cast<int>(id)); }
    void updateDerived() { calls.push_back(-1); }
    std::vector<int> calls;
};
// The concept is met only by an effect with updateDerived, which RecordingEffect lacks.
static_assert(kiv::DefersDerivedWork<DeferringEffect>);
static_assert(!kiv::DefersDerivedWork<RecordingEffect>);

// Once a block, after every change of the block, whether the hand-over took
// ids, found none, or found the lock busy.
TEST(DeferredWork, FollowsEveryHandOverOnce)
{
    kivtest::EffectHost host;
    DeferringEffect effect{host};
    // updateDerived runs once per dispatch, after the host-event change 1 and after the dispatched
    // 0 and 7. It runs even when nothing is pending, and even when the busy mutex holds back id 8.
    effect.parameterChanged(1); // a host event of the block, before the hand-over
    effect.postParameterChange(7);
    effect.postParameterChange(0);
    effect.dispatchPendingChanges(effect);
    EXPECT_EQ(effect.calls, (std::vector<int>{1, 0, 7, -1}));

    effect.calls.clear();
    effect.dispatchPendingChanges(effect);
    EXPECT_EQ(effect.calls, (std::vector<int>{-1}));

    effect.calls.clear();
    effect.postParameterChange(8);
    whileLockIsHeld(effect, [&] { effect.dispatchPendingChanges(effect); });
    EXPECT_EQ(effect.calls, (std::vector<int>{-1}));
}

TEST(EventQueue, PopsInTimeOrderAndNeverGrows)
{
    kiv::EventQueue queue;
    // Pushed at offsets 64, 0 and 17, the events must come out in offset order.
    for (std::uint32_t offset : {64u, 0u, 17u})
        queue.push(kiv::Event::withKey(offset, kiv::EventType::NoteOn, 60, 100));
    std::vector<std::uint32_t> order;
    while (!queue.empty()) {
        order.push_back(queue.top().offset);
        queue.pop();
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 17, 64}));

    // Pushing past capacity returns false and drops the event instead of growing the queue.
    for (std::size_t i = 0; i < kiv::EventQueue::capacity; ++i)
        EXPECT_TRUE(queue.push(kiv::Event{}));
    EXPECT_FALSE(queue.push(kiv::Event{}));
    EXPECT_EQ(queue.size(), kiv::EventQueue::capacity);
}

TEST_F(HandOver, SavingWritesAscendingIdsOfShownValues)
{
    kivtest::MemoryOut out;
    // The expected bytes go by id 0, 1, 7, 8 even though params lists 8 first. Whole shown values
    // take three-byte entries, while the cutoff, which is not whole, takes the float32 form.
    kiv::saveState(effect, out, 0xb493fa0c);
    // id 0 is saved as 2 to the power of its stored log2(1000), which is not exactly 1000.
    const float cutoff = std::exp2(std::log2(1000.0f));
    // The expected float is built at run time so that it matches, bit for bit, the value the save
    // computes.
    std::uint8_t c[4];
    std::memcpy(c, &cutoff, 4);
    const std::vector<std::uint8_t> expected = {
        0x62, 0x60, 0x43, 0x2a, 0x0c, 0xfa, 0x93, 0xb4, 0, 0, 0, 0, 0x03, 0, 0, 0, 0, 0x00,
        0x94, 0x00, c[0], c[1], c[2], c[3], // id 0: cutoff as float32
        0x88, 0x01, 0x00,                   // id 1: 0 dB
        0x88, 0x07, 0x01,                   // id 7: on
        0x88, 0x08, 0x03,                   // id 8: index 3
        0x00, 0x00};
    EXPECT_EQ(out.bytes, expected);
}

TEST_F(HandOver, LoadingAppliesClampsAndPostsEveryFoundId)
{
    kiv::ChunkData data;
    data.insert(1, 100.0f);  // clamped to 24
    data.insert(8, 1.0f);
    data.insert(99, 5.0f);   // unknown id, ignored
    data.insert(0, std::nanf("")); // refused: keeps 1000 Hz
    kivtest::MemoryOut out;
    {
        kiv::chunk::Writer writer(out, 0xb493fa0c);
        writer.write(data);
    }
    kivtest::MemoryIn in(out.bytes);
    // Only accepted values are posted: id 1 (clamped) and id 8. Id 0's NaN is refused and id 99
    // matches no parameter, so neither is dispatched, and p7 keeps its 1.
    ASSERT_TRUE(kiv::loadState(effect, in, 0xb493fa0c));
    EXPECT_EQ(effect.p1.get(), 24.0f);
    EXPECT_EQ(effect.p8.get(), 1.0f);
    EXPECT_NEAR(effect.p0.toExternal(effect.p0.get()), 1000.0f, 0.01f);
    EXPECT_EQ(effect.p7.get(), 1.0f);
    effect.dispatchPendingChanges(effect);
    EXPECT_EQ(effect.changed, (std::vector<std::uint32_t>{1, 8}));
}

TEST_F(HandOver, MalformedOrForeignChunkChangesNothing)
{
    kivtest::MemoryOut out;
    effect.p1.store(5.0f);
    // This chunk is saved under a different chunk id, so the load must refuse it and p1 stays at
    // -5.
    kiv::saveState(effect, out, 0xb493fa08);
    effect.p1.store(-5.0f);
    kivtest::MemoryIn foreign(out.bytes);
    EXPECT_FALSE(kiv::loadState(effect, foreign, 0xb493fa0c));

    kivtest::MemoryOut good;
    effect.p1.store(5.0f);
    kiv::saveState(effect, good, 0xb493fa0c);
    effect.p1.store(-5.0f);
    // Every prefix that stops short of the last two bytes must fail. A failed load must store
    // nothing and post nothing, which the checks after the loop confirm.
    for (std::size_t cut = 0; cut + 2 < good.bytes.size(); ++cut) {
        kivtest::MemoryIn truncated({good.bytes.begin(), good.bytes.begin() + cut});
        EXPECT_FALSE(kiv::loadState(effect, truncated, 0xb493fa0c)) << cut;
    }
    EXPECT_EQ(effect.p1.get(), -5.0f);
    effect.dispatchPendingChanges(effect);
    EXPECT_TRUE(effect.changed.empty());
}

TEST_F(HandOver, UnchangedRoundTripStillNotifiesEveryParameter)
{
    // Posting and dispatching everything first empties the queue, so the ids seen afterwards come
    // only from the load.
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);
    effect.changed.clear();
    kivtest::MemoryOut out;
    kiv::saveState(effect, out, 0xb493fa0c);
    kivtest::MemoryIn in(out.bytes);
    ASSERT_TRUE(kiv::loadState(effect, in, 0xb493fa0c));
    effect.dispatchPendingChanges(effect);
    EXPECT_EQ(effect.changed, (std::vector<std::uint32_t>{0, 1, 7, 8}));
}

} // namespace
