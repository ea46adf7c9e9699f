#pragma once
// What the adapters require of an effect class, checked at compile time.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>

#include "kiv/AudioBus.h"
#include "kiv/IHost.h"
#include "kiv/PluginBase.h"

namespace kiv {

// What both adapters guarantee to an effect, so that effects do not check it
// again:
// - `process` gets every bus the effect declares, each with two non-null
//   channel pointers; an input and an output channel may share memory;
// - `frames` may be 0: the effect's per-block work runs, no sample is touched;
// - `setSampleRate` gets an integer rate from 1 to 768000 Hz
//   (acceptableSampleRate in kiv/SampleRate.h) and runs before the first
//   `reset` and the first block; `parameterChanged` may run before it.
template <class T>
concept Effect = std::derived_from<T, PluginBase> && std::constructible_from<T, IHost&> &&
    requires(T& effect, std::int32_t rate, std::uint32_t id, std::uint32_t frames,
             const AudioBus<float>* in32, AudioBus<float>* out32, const AudioBus<double>* in64,
             AudioBus<double>* out64) {
        effect.setSampleRate(rate);
        effect.reset();
        effect.parameterChanged(id);
        effect.process(in32, out32, frames);
        effect.process(in64, out64, frames);
    };

// An effect may declare its buses as static constexpr arrays of names
// (`inputBusNames`, `outputBusNames`); every bus is stereo. Without a
// declaration it has one input "Main In" and one output "Main Out".
template <class T>
concept DeclaresInputBuses = requires { std::span<const char* const>(T::inputBusNames); };
template <class T>
concept DeclaresOutputBuses = requires { std::span<const char* const>(T::outputBusNames); };

inline constexpr std::array<const char*, 1> defaultInputBusNames{"Main In"};
inline constexpr std::array<const char*, 1> defaultOutputBusNames{"Main Out"};

template <class T>
constexpr std::span<const char* const> inputBusNames()
{
    if constexpr (DeclaresInputBuses<T>)
        return T::inputBusNames;
    else
        return defaultInputBusNames;
}

template <class T>
constexpr std::span<const char* const> outputBusNames()
{
    if constexpr (DeclaresOutputBuses<T>)
        return T::outputBusNames;
    else
        return defaultOutputBusNames;
}

template <class T>
constexpr std::size_t inputBusCount = inputBusNames<T>().size();
template <class T>
constexpr std::size_t outputBusCount = outputBusNames<T>().size();

// An effect that measures gain reduction offers `float gainReductionDb()`,
// which returns the change since the previous call and restarts the measurement.
template <class T>
concept OffersGainReduction = requires(T& effect) {
    { effect.gainReductionDb() } -> std::convertible_to<float>;
};

// An effect may defer costly derived work from parameterChanged to
// `void updateDerived()`, once a block (kiv::DefersDerivedWork, PluginBase.h).

// An effect whose output can go on after its input falls silent offers
// `std::uint32_t tailFrames() const`: for how many frames, from its current
// settings and sample rate (a delay line's longest delay, a reverb's decay to
// about -90 dB), or `infiniteTail` while it may ring for ever (a delay whose
// loop sustains itself). It reads only atomics and members the audio thread writes
// between blocks, so any thread may call it; it never allocates or throws.
// Hosts ask for it now and then, not in every block (a CLAP adapter looks at
// a moving tail at most every kiv::tailCheckFrames frames), so it may work
// the tail out when asked.
inline constexpr std::uint32_t infiniteTail = 0xffffffffu;
template <class T>
concept OffersTail = requires(const T& effect) {
    { effect.tailFrames() } -> std::convertible_to<std::uint32_t>;
};

} // namespace kiv
