/*
 * Copies bytes between the framework's streams and the host's CLAP streams, calling the host again
 * after each partial transfer until the request is filled; a failed write latches, so ok() reports
 * it.
 */
#include "kiv/clap/Streams.h"

namespace kiv::clap {

void OutputStream::write(const void* buffer, std::uint32_t size)
{
    auto bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint64_t missing = size;
    while (!failed && missing > 0) {
        const std::int64_t written = stream->write != nullptr ? stream->write(stream, bytes, missing) : -1;
        // A count above what was asked also counts as failure, so missing never wraps and bytes
        // stays inside the buffer.
        if (written <= 0 || static_cast<std::uint64_t>(written) > missing) {
            failed = true;
            break;
        }
        bytes += written;
        missing -= static_cast<std::uint64_t>(written);
    }
}

bool InputStream::read(void* buffer, std::uint32_t size)
{
    auto bytes = static_cast<std::uint8_t*>(buffer);
    std::uint64_t missing = size;
    while (missing > 0) {
        const std::int64_t got = stream->read != nullptr ? stream->read(stream, bytes, missing) : -1;
        if (got <= 0 || static_cast<std::uint64_t>(got) > missing)
            return false;
        bytes += got;
        missing -= static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace kiv::clap
