/*
 * Implements MemoryStream's IBStream calls over its byte vector. read and write each ask allowance
 * how many bytes they may move, then advance position and the private moved total. Both share that
 * total, so failAfter counts bytes across reads and writes together. seek and tell only set or
 * report position.
 */
#include "tests/hosts/vst3/Streams.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

using namespace Steinberg;

// Example: chunk 1 turns a 10-byte request into 1. With failAfter 5 and 3 bytes already moved, a
// 10-byte request gets 2 and the next call fails.
std::int64_t MemoryStream::allowance(std::int64_t wanted)
{
    ++calls;
    if (wanted < 0)
        return -1;
    if (moved >= failAfter)
        return -1;
    const std::size_t limit = std::min(chunk, failAfter - moved);
    return limit < static_cast<std::uint64_t>(wanted) ? static_cast<std::int64_t>(limit) : wanted;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    std::int64_t n = allowance(numBytes);
    if (n < 0)
        return zeroSuccess ? kResultOk : kResultFalse;
    // Clamps to what lies after position, so reading at or past the end moves 0 bytes yet still
    // returns kResultOk.
    n = std::min<std::int64_t>(n, static_cast<std::int64_t>(bytes.size() - std::min(position, bytes.size())));
    if (n > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    position += static_cast<std::size_t>(n);
    moved += static_cast<std::size_t>(n);
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    const std::int64_t n = allowance(numBytes);
    if (n < 0)
        return zeroSuccess ? kResultOk : kResultFalse;
    // Writing after a seek past the end grows the vector and leaves the gap as zero bytes.
    if (bytes.size() < position + n)
        bytes.resize(position + n);
    if (n > 0)
        std::memcpy(bytes.data() + position, buffer, static_cast<std::size_t>(n));
    position += static_cast<std::size_t>(n);
    moved += static_cast<std::size_t>(n);
    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // A target before the start is refused and position stays put; targets past the end are kept.
    if (base + pos < 0)
        return kResultFalse;
    position = static_cast<std::size_t>(base + pos);
    if (result != nullptr)
        *result = static_cast<int64>(position);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64>(position);
    return kResultOk;
}

} // namespace vst3host
