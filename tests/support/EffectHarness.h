#pragma once
// Drives an effect class directly, the way both adapters drive it:
//
//   construction   T(host), then every parameter re-applied and posted
//                  (kiv::postAllParameters), setSampleRate(rate), reset()
//   a host value   stored (clamped) at the start of the next block, with
//                  parameterChanged at once when the stored value changed
//                  (set); an edit on the main thread is stored and posted,
//                  for the next block's hand-over (post)
//   each block     the posted ids handed over (dispatchPendingChanges, which
//                  ends with the effect's deferred work, kiv::DefersDerivedWork),
//                  then process over every declared bus
//
//   kivtest::EffectHarness<Clipper::Plugin> h;
//   h.postShown(h.effect().gain, 12.0f);     // a shown value, posted
//   kivtest::Stereo out = h.run(in, 64);     // blocks of 64 frames
//
// so a test of the effect class sees what a host would hear. process() runs a
// block without the hand-over (the deferred work still runs, as when a block
// finds the lock busy), for tests of what an effect does before it. The effect lives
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
#include <type_traits>
#include <vector>

#include "kiv/AudioBus.h"
#include "kiv/EffectTraits.h"
#include "kiv/State.h"
#include "kiv/Text.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHost.h"
#include "tests/support/Stereo.h"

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
    // set(), then the deferred work of the block it arrives in: for tests
    // that read what the effect derives without running audio.
    void change(std::uint32_t id, float stored)
    {
        set(id, stored);
        updateDerived();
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
    // A value edited on the main thread (a VST3 controller, a state load):
    // stored now, its id posted and handed over at the start of the next block.
    void post(std::uint32_t id, float stored)
    {
        parameter(id).store(stored);
        effect_->postParameterChange(id);
    }

    // The same for a parameter of the effect, from a stored or a shown value
    // (a logarithmic parameter's frequency, a list's index).
    EffectHarness& post(kiv::Parameter& p, float stored)
    {
        p.store(stored);
        effect_->postParameterChange(p.id);
        return *this;
    }
    EffectHarness& postShown(kiv::Parameter& p, float shown) { return post(p, p.fromExternal(shown)); }

    // The posted ids handed over, as at the start of every block.
    void handOver() { effect_->dispatchPendingChanges(*effect_); }

    // One block over `frames` frames of the buffers from `offset` on: the
    // hand-over, then process. Input bus b reads in[b], output bus b writes
    // out[b]; `in` and `out` may be the same buffers (in-place processing).
    template <class Sample>
    void block(const Buses<Sample>& in, Buses<Sample>& out, std::size_t offset, std::uint32_t frames)
    {
        handOver();
        processBuses(in, out, offset, frames);
    }

    // The same as a block whose hand-over finds the lock busy: posted ids
    // wait, while the effect's deferred work (kiv::DefersDerivedWork) still
    // follows the changes made with set().
    template <class Sample>
    void process(const Buses<Sample>& in, Buses<Sample>& out, std::size_t offset, std::uint32_t frames)
    {
        updateDerived();
        processBuses(in, out, offset, frames);
    }

    // The deferred work alone, as a block runs it after its changes.
    void updateDerived()
    {
        if constexpr (kiv::DefersDerivedWork<T>)
            effect_->updateDerived();
    }

private:
    template <class Sample>
    void processBuses(const Buses<Sample>& in, Buses<Sample>& out, std::size_t offset, std::uint32_t frames)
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
        effect_->process(static_cast<const kiv::AudioBus<Sample>*>(inBus.data()), outBus.data(), frames);
    }

public:
    // One block over one stereo bus given as channel vectors, without the
    // hand-over, as process() above (for an effect with one input and one
    // output bus; the outputs take the input's length).
    template <class Sample>
    void process(const std::vector<Sample>& inL, const std::vector<Sample>& inR, std::vector<Sample>& outL,
                 std::vector<Sample>& outR)
    {
        static_assert(inputBuses == 1 && outputBuses == 1);
        updateDerived();
        outL.resize(inL.size());
        outR.resize(inR.size());
        Sample* in[2] = {const_cast<Sample*>(inL.data()), const_cast<Sample*>(inR.data())};
        Sample* out[2] = {outL.data(), outR.data()};
        const kiv::AudioBus<Sample> input{false, in, 2};
        kiv::AudioBus<Sample> output{false, out, 2};
        effect_->process(&input, &output, static_cast<std::uint32_t>(inL.size()));
    }
    // The same in place, over the same two buffers.
    template <class Sample>
    void processInPlace(std::vector<Sample>& left, std::vector<Sample>& right)
    {
        static_assert(inputBuses == 1 && outputBuses == 1);
        updateDerived();
        Sample* channels[2] = {left.data(), right.data()};
        const kiv::AudioBus<Sample> input{false, channels, 2};
        kiv::AudioBus<Sample> output{false, channels, 2};
        effect_->process(&input, &output, static_cast<std::uint32_t>(left.size()));
    }

    // The whole input in blocks of `blockFrames` (the last may be shorter;
    // 0: the whole input in one block).
    template <class Sample>
    Buses<Sample> run(const Buses<Sample>& in, std::size_t blockFrames = 0)
    {
        const std::size_t frames = in.empty() ? 0 : in[0][0].size();
        if (blockFrames == 0)
            blockFrames = std::max<std::size_t>(frames, 1);
        Buses<Sample> out = filledBuses<Sample>(outputBuses, frames);
        for (std::size_t at = 0; at < frames; at += blockFrames)
            block(in, out, at, static_cast<std::uint32_t>(std::min(blockFrames, frames - at)));
        return out;
    }

    // One stereo signal in blocks of `blockFrames` (the last may be shorter;
    // 0: one block), each after the hand-over, on buses of `Sample` (by
    // default the signal's own type; inputs are rounded to it, outputs come
    // back as the signal's type). An empty signal makes one empty block.
    // Output buffers start at -99, so a frame the
    // effect leaves unwritten shows.
    template <class Sample = void, class Value>
    StereoOf<Value> run(const StereoOf<Value>& in, std::size_t blockFrames = 512)
    {
        static_assert(inputBuses == 1 && outputBuses == 1);
        using S = std::conditional_t<std::is_void_v<Sample>, Value, Sample>;
        const std::size_t frames = in.size();
        if (blockFrames == 0)
            blockFrames = std::max<std::size_t>(frames, 1);
        StereoOf<Value> out(frames);
        std::vector<S> il(blockFrames), ir(blockFrames), ol(blockFrames), orr(blockFrames);
        std::size_t at = 0;
        do { // an empty signal still makes one empty block
            const std::size_t n = std::min(blockFrames, frames - at);
            for (std::size_t i = 0; i < n; ++i) {
                il[i] = static_cast<S>(in.left[at + i]);
                ir[i] = static_cast<S>(in.right[at + i]);
                ol[i] = orr[i] = S(-99);
            }
            S* inChannels[] = {il.data(), ir.data()};
            S* outChannels[] = {ol.data(), orr.data()};
            const kiv::AudioBus<S> input{false, inChannels, 2};
            kiv::AudioBus<S> output{false, outChannels, 2};
            handOver();
            effect_->process(&input, &output, static_cast<std::uint32_t>(n));
            for (std::size_t i = 0; i < n; ++i) {
                out.left[at + i] = static_cast<Value>(ol[i]);
                out.right[at + i] = static_cast<Value>(orr[i]);
            }
            at += n;
        } while (at < frames);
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

// An effect whose first hand-over has run, as after an adapter's first block:
// every parameter applied. Tests that process without the hand-over start here.
template <kiv::Effect T>
class HandedOver : public EffectHarness<T> {
public:
    explicit HandedOver(std::int32_t rate = 48000) : EffectHarness<T>(rate) { this->handOver(); }
};

} // namespace kivtest
