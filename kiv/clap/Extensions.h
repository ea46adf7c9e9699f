#pragma once
// clap_plugin.get_extension of kiv::clap::Plugin<T>: the extension tables by id.

#include <cstring>

#include "kiv/EffectTraits.h"
#include "kiv/clap/Params.h"
#include "kiv/clap/Ports.h"
#include "kiv/clap/State.h"

namespace kiv::clap {

// The constant table for an extension id (compared over at most 64
// characters), or nullptr. The tail only for an effect that offers one,
// metering only for an effect that offers gain reduction.
template <class T>
const void* extension(const char* id)
{
    if (id == nullptr)
        return nullptr;
    const auto is = [id](const char* name) { return std::strncmp(id, name, 64) == 0; };
    if (is(CLAP_EXT_AUDIO_PORTS))
        return &AudioPortsExtension<T>::table;
    if (is(CLAP_EXT_LATENCY))
        return &LatencyExtension<T>::table;
    if (is(CLAP_EXT_PARAMS))
        return &ParamsExtension<T>::table;
    if (is(CLAP_EXT_STATE))
        return &StateExtension<T>::table;
    if constexpr (OffersTail<T>) {
        if (is(CLAP_EXT_TAIL))
            return &TailExtension<T>::table;
    }
    if constexpr (OffersGainReduction<T>) {
        if (is(CLAP_EXT_GAIN_ADJUSTMENT_METERING))
            return &MeteringExtension<T>::table;
    }
    return nullptr;
}

} // namespace kiv::clap
