/*
 * Adapts the host's IBStream to the chunk code's input and output streams by calling read or write
 * in a loop until the whole request has moved. Reads report failure at once; writes latch a
 * failure flag and skip all later writes.
 */
#include "kiv/vst3/Streams.h"

#include <algorithm>
#include <limits>

namespace kiv::vst3 {

using namespace Steinberg;

namespace {
// IBStream counts bytes in int32, so a request of 3,000,000,000 bytes goes out as 2147483647 and
// then 852516353.
constexpr std::uint32_t largestRequest = std::numeric_limits<int32>::max();
}

bool IBStreamInputStream::read(void* buffer, std::uint32_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        int32 got = 0;
        const int32 ask = static_cast<int32>(std::min(size, largestRequest));
        if (stream->read(p, ask, &got) != kResultOk || got <= 0)
            return false;
        // The host's count is capped at what was asked, so a host that reports too much cannot
        // push p past the buffer or wrap size around.
        const std::uint32_t taken = std::min(static_cast<std::uint32_t>(got), static_cast<std::uint32_t>(ask));
        p += taken;
        size -= taken;
    }
    return true;
}

void IBStreamOutputStream::write(const void* buffer, std::uint32_t size)
{
    // IBStream::write takes a non-const buffer but only reads it.
    auto* p = static_cast<char*>(const_cast<void*>(buffer));
    while (size > 0 && !failure) {
        int32 put = 0;
        const int32 offer = static_cast<int32>(std::min(size, largestRequest));
        if (stream->write(p, offer, &put) != kResultOk || put <= 0) {
            failure = true;
            return;
        }
        // Capped as in read, for the same reason.
        const std::uint32_t taken = std::min(static_cast<std::uint32_t>(put), static_cast<std::uint32_t>(offer));
        p += taken;
        size -= taken;
    }
}

} // namespace kiv::vst3
