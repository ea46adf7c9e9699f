/*
 * In-memory byte streams for the chunk tests. MemoryOut appends every write to a vector, and
 * MemoryIn serves reads from a vector it owns, advancing a position as it goes.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kiv/Chunk.h"

namespace kivtest {

struct MemoryOut final : kiv::OutputStream {
    std::vector<std::uint8_t> bytes;
    void write(const void* buffer, std::uint32_t size) override
    {
        auto p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
    }
};

// Reads from a byte vector; a read beyond the end fails.
struct MemoryIn final : kiv::InputStream {
    explicit MemoryIn(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}
    bool read(void* buffer, std::uint32_t size) override
    {
        // The check is written as a subtraction so that position + size cannot overflow. A short
        // read copies nothing and leaves position unchanged, so a truncated chunk simply fails.
        if (bytes.size() - position < size)
            return false;
        std::memcpy(buffer, bytes.data() + position, size);
        position += size;
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

} // namespace kivtest
