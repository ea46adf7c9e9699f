#pragma once
// IBStream over memory, for state tests. Knobs make it behave like awkward
// hosts: `chunk` limits the bytes each read or write moves (the rest must be
// asked for again), `failAfter` makes every call fail once that many bytes
// have moved, and `zeroSuccess` reports kResultOk with 0 bytes instead.

#include <cstdint>
#include <limits>
#include <vector>

#include <pluginterfaces/base/ibstream.h>

#include "tests/hosts/vst3/HostObject.h"

namespace vst3host {

class MemoryStream : public HostObject<Steinberg::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    std::size_t chunk = std::numeric_limits<std::size_t>::max();
    std::size_t failAfter = std::numeric_limits<std::size_t>::max();
    bool zeroSuccess = false; // when failing: report success with no bytes moved
    int calls = 0;            // read and write calls so far

private:
    // How many of `wanted` bytes this call may move; -1 when it fails.
    std::int64_t allowance(std::int64_t wanted);
    std::size_t moved = 0;
};

} // namespace vst3host
