#pragma once

#include <cstdint>

#include "kiv/Transport.h"

namespace kiv {

class Parameter;

// What an effect may ask of the adapter hosting it.
class IHost {
public:
    virtual ~IHost() = default;
    // The effect's latency in samples changed (may be called on the audio thread).
    virtual void setLatency(std::uint32_t samples) = 0;
    // The effect changed this parameter's stored value itself.
    virtual void updateParameter(const Parameter& parameter) = 0;
    // The transport of the current block.
    virtual Transport getTransport() = 0;
    // The user touched a parameter.
    virtual void touchParameter(std::uint32_t id) = 0;
    // The state changed; the project needs saving.
    virtual void markDirty() = 0;
};

} // namespace kiv
