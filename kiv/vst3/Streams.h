#pragma once
// The state chunk's byte streams bound to a host's IBStream.

#include <cstdint>

#include <pluginterfaces/base/ibstream.h>

#include "kiv/Chunk.h"

namespace kiv::vst3 {

// Reads through IBStream::read, asking again for the rest while the host
// delivers part of a request. Fails as soon as a call fails or delivers
// nothing, so the chunk reader never sees bytes that did not arrive.
class IBStreamInputStream final : public InputStream {
public:
    explicit IBStreamInputStream(Steinberg::IBStream& stream) : stream(&stream) {}
    bool read(void* buffer, std::uint32_t size) override;

private:
    Steinberg::IBStream* stream;
};

// Writes through IBStream::write, offering the rest again while the host takes
// part of it. A write the host refuses, or one that takes nothing, marks the
// stream failed and drops everything after it.
class IBStreamOutputStream final : public OutputStream {
public:
    explicit IBStreamOutputStream(Steinberg::IBStream& stream) : stream(&stream) {}
    void write(const void* buffer, std::uint32_t size) override;
    bool failed() const { return failure; }

private:
    Steinberg::IBStream* stream;
    bool failure = false;
};

} // namespace kiv::vst3
