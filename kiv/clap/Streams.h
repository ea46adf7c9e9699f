#pragma once
// The framework's byte streams bound to the host's CLAP streams. A host stream
// may move fewer bytes per call than asked; both bindings call again for the rest.

#include <cstdint>

#include <clap/stream.h>

#include "kiv/Chunk.h"

namespace kiv::clap {

class OutputStream final : public kiv::OutputStream {
public:
    explicit OutputStream(const clap_ostream& stream) : stream(&stream) {}

    // Passes every byte to the host; after a call that takes none (or reports
    // an error), this and every later write does nothing and ok() is false.
    void write(const void* buffer, std::uint32_t size) override;
    bool ok() const { return !failed; }

private:
    const clap_ostream* stream;
    bool failed = false;
};

class InputStream final : public kiv::InputStream {
public:
    explicit InputStream(const clap_istream& stream) : stream(&stream) {}

    // True when the request was filled; false as soon as a call returns 0 or
    // less (end of stream or error) or more than was asked.
    bool read(void* buffer, std::uint32_t size) override;

private:
    const clap_istream* stream;
};

} // namespace kiv::clap
