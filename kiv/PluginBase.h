#pragma once
// Base of every effect class. Holds the parameter list, the event queue and the
// hand-over of parameter changes made off the audio thread: ids are posted
// under a lock on the main thread and taken over by the audio thread with a
// try-lock, so the audio thread never waits.

#include <cstdint>
#include <vector>

#include <boost/container/flat_set.hpp>

#include "kiv/Chunk.h"
#include "kiv/Event.h"
#include "kiv/IHost.h"
#include "kiv/Mutex.h"
#include "kiv/Parameter.h"

namespace kiv {

// An effect whose parameters drive costly derived work (filter designs,
// glides, tail estimates) keeps parameterChanged cheap, since it may run for
// every event a host sends, and offers `void updateDerived()` for the rest:
// dispatchPendingChanges calls it once a block, after every parameter change
// of the block and before its audio (also after a CLAP flush's events). It
// works from the values that stand then, whatever path they took to get
// there; it never allocates or throws.
template <class T>
concept DefersDerivedWork = requires(T& effect) { effect.updateDerived(); };

class PluginBase {
public:
    using IdSet = boost::container::flat_set<std::uint32_t>;

    explicit PluginBase(IHost& host) : host(&host) {}
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    // Records that a parameter changed off the audio thread. Waits for the lock:
    // never call it on the audio thread.
    void postParameterChange(std::uint32_t id);

    // Audio thread, once per block before the effect's process and after the
    // block's own parameter changes: takes the posted ids if the lock is free
    // and calls effect.parameterChanged for each, in ascending order. When the
    // lock is busy nothing is dispatched and the ids wait for the next block;
    // `dispatching` keeps the last hand-over. Either way the effect's deferred
    // work then runs (kiv::DefersDerivedWork), once for the whole block.
    // Returns whether parameterChanged ran for any id.
    template <class Effect>
    bool dispatchPendingChanges(Effect& effect)
    {
        const bool locked = mutex.try_lock();
        if (locked) {
            pendingChanges.swap(dispatching);
            pendingChanges.clear();
            mutex.unlock();
            for (const std::uint32_t id : dispatching)
                effect.parameterChanged(id);
        }
        if constexpr (DefersDerivedWork<Effect>) {
            handOverNow = locked;
            effect.updateDerived();
            handOverNow = false;
        }
        return locked && !dispatching.empty();
    }

    // While updateDerived runs: whether this block's hand-over brought `id`
    // (creation, a state load, an edit), which applies its value even where
    // it is unchanged, as parameterChanged always did for it.
    bool handedOver(std::uint32_t id) const { return handOverNow && dispatching.contains(id); }

    // Stores the values of a decoded state section (shown values) into the
    // parameters, clamped, and posts every id found. Ids the effect lacks are
    // ignored; parameters the chunk lacks keep their values. A value that does
    // not convert to a finite number is refused for that parameter alone.
    void applyChunk(const ChunkData& chunk);

    std::vector<Parameter*> params;
    EventQueue events;
    IdSet pendingChanges;
    IdSet dispatching;
    Mutex mutex;
    IHost* host;
    bool handOverNow = false; // see handedOver

protected:
    ~PluginBase() = default;
};

} // namespace kiv
