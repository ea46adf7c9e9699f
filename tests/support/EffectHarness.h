#pragma once
// Drives an effect class directly, the way both adapters drive it:
//
//   construction   T(host), then every parameter re-applied and posted
//                  (kiv::postAllParameters), setSampleRate(rate), reset()
//   a host value   stored (clamped) at the start of the next block, with
//                  parameterChanged at once when the stored value changed
//   each block     the posted ids handed over (dispatchPendingChanges), then
//                  process over every declared bus
//
// so a test of the effect class sees what a host would hear. The effect lives
// in memory the harness allocates, optionally filled with a junk byte before
// construction, to show members the constructor leaves unset.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "kiv/AudioBus.h"
#include "kiv/EffectTraits.h"
#include "kiv/State.h"
#include "kiv/Text.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHost.h"

namespace kivtest {

template <kiv::Effect T>
class EffectHarness {
public:
    static constexpr std::size_t inputBuses = kiv::inputBusCount<T>;
    static constexpr std::size_t outputBuses = kiv::outputBusCount<T>;

    // `junk`: a byte value (0..255) that fills the effect's memory before
    // construction; -1 leaves the memory as the allocator gave it.
    explicit EffectHarness(std::int32_t rate = 48000, int junk = -1)
        : memory(::operator new(sizeof(T), std::align_val_t{alignof(T)}))
    {
        if (junk >= 0)
            std::memset(memory, junk, sizeof(T));
        try {
            effect_ = ::new (memory) T(host);
        } catch (...) {
            ::operator delete(memory, std::align_val_t{alignof(T)});
            throw;
        }
        kiv::postAllParameters(*effect_);
        effect_->setSampleRate(rate);
        effect_->reset();
    }
    ~EffectHarness()
    {
        effect_->~T();
        ::operator delete(memory, std::align_val_t{alignof(T)});
    }
    EffectHarness(const EffectHarness&) = delete;
    EffectHarness& operator=(const EffectHarness&) = delete;

    T& effect() { return *effect_; }

    // The parameter with this id; throws when the effect has none.
    kiv::Parameter& parameter(std::uint32_t id) const
    {
        for (kiv::Parameter* p : effect_->params)
            if (p->id == id)
                return *p;
        throw std::out_of_range("no parameter with id " + std::to_string(id));
    }

    // A host's value for the next block, as a stored value.
    void set(std::uint32_t id, float stored)
    {
        kiv::Parameter& p = parameter(id);
        const float previous = p.get();
        if (p.store(stored) && p.get() != previous)
            effect_->parameterChanged(id);
    }
    // The same from a shown value, or from a typed text (its leading number).
    void setShown(std::uint32_t id, float shown) { set(id, parameter(id).fromExternal(shown)); }
    void setText(std::uint32_t id, const char* text)
    {
        const float shown = kiv::parseFloat(text, std::strlen(text));
        if (shown != shown)
            throw std::invalid_argument(std::string("no number in \"") + text + "\"");
        setShown(id, shown);
    }

    // One block over `frames` frames of the buffers from `offset` on: the
    // hand-over, then process. Input bus b reads in[b], output bus b writes
    // out[b]; `in` and `out` may be the same buffers (in-place processing).
    template <class Sample>
    void block(const Buses<Sample>& in, Buses<Sample>& out, std::size_t offset, std::uint32_t frames)
    {
        std::array<std::array<Sample*, 2>, inputBuses + 1> inPointers{};
        std::array<std::array<Sample*, 2>, outputBuses + 1> outPointers{};
        std::array<kiv::AudioBus<Sample>, inputBuses + 1> inBus{};
        std::array<kiv::AudioBus<Sample>, outputBuses + 1> outBus{};
        for (std::size_t b = 0; b < inputBuses; ++b) {
            for (std::size_t c = 0; c < 2; ++c)
                inPointers[b][c] = const_cast<Sample*>(in[b][c].data()) + offset;
            inBus[b] = kiv::AudioBus<Sample>{false, inPointers[b].data(), 2};
        }
        for (std::size_t b = 0; b < outputBuses; ++b) {
            for (std::size_t c = 0; c < 2; ++c)
                outPointers[b][c] = out[b][c].data() + offset;
            outBus[b] = kiv::AudioBus<Sample>{false, outPointers[b].data(), 2};
        }
        effect_->dispatchPendingChanges(*effect_);
        effect_->process(static_cast<const kiv::AudioBus<Sample>*>(inBus.data()), outBus.data(), frames);
    }

    // The whole input in blocks of `blockFrames` (the last may be shorter).
    template <class Sample>
    Buses<Sample> run(const Buses<Sample>& in, std::size_t blockFrames)
    {
        const std::size_t frames = in.empty() ? 0 : in[0][0].size();
        Buses<Sample> out = filledBuses<Sample>(outputBuses, frames);
        for (std::size_t at = 0; at < frames; at += blockFrames)
            block(in, out, at, static_cast<std::uint32_t>(std::min(blockFrames, frames - at)));
        return out;
    }

    // The same with output bus b in the memory of input bus b: the buffers
    // hold max(inputs, outputs) buses, read as inputs and overwritten as outputs.
    template <class Sample>
    Buses<Sample> runInPlace(Buses<Sample> io, std::size_t blockFrames)
    {
        const std::size_t frames = io.empty() ? 0 : io[0][0].size();
        io.resize(std::max(inputBuses, outputBuses), io.empty() ? Bus<Sample>{} : io[0]);
        for (std::size_t at = 0; at < frames; at += blockFrames)
            block(io, io, at, static_cast<std::uint32_t>(std::min(blockFrames, frames - at)));
        io.resize(outputBuses);
        return io;
    }

    EffectHost host;

private:
    void* memory;
    T* effect_ = nullptr;
};

} // namespace kivtest
