// The state chunk reader alone: any bytes, read through a stream that fails
// on a chosen call, either decode into sections or raise FormatError, and a
// decoded chunk applies to a parameter set without leaving its ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kiv/Chunk.h"
#include "kiv/Parameter.h"

namespace {

class FailingStream final : public kiv::InputStream {
public:
    FailingStream(std::vector<std::uint8_t> bytes, unsigned failOnCall) : bytes(std::move(bytes)), failOnCall(failOnCall)
    {
    }
    bool read(void* buffer, std::uint32_t size) override
    {
        if (++calls == failOnCall || bytes.size() - position < size)
            return false;
        std::memcpy(buffer, bytes.data() + position, size);
        position += size;
        return true;
    }

private:
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    unsigned failOnCall;
    unsigned calls = 0;
};

} // namespace

// Input: bytes 0-1 the stream call that fails (little-endian; 0 none), byte 2
// bit 0 whether the expected chunk id is the one the chunk itself names (else
// a foreign one), then the chunk.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const unsigned failOnCall = data[0] | (data[1] << 8);
    std::vector<std::uint8_t> chunk(data + 3, data + size);
    std::uint64_t chunkId = 0xb493fa08u;
    if ((data[2] & 1) != 0 && chunk.size() >= 12)
        std::memcpy(&chunkId, chunk.data() + 4, sizeof chunkId);
    FailingStream stream(std::move(chunk), failOnCall);

    kiv::ParameterLinear gain(0, "Gain", "dB", -24.0f, 24.0f, 0.0f, 1);
    kiv::ParameterLog cutoff(300, "Cutoff", "Hz", 10.0f, 22000.0f, 1000.0f, 1);
    try {
        kiv::chunk::Reader reader(stream, chunkId);
        kiv::ChunkData section;
        while (reader.read(section)) {
            for (std::size_t i = 1; i < section.values.size(); ++i)
                if (!(section.values[i - 1].first < section.values[i].first))
                    std::abort(); // ids must come out sorted and unique
            for (kiv::Parameter* p : {static_cast<kiv::Parameter*>(&gain), static_cast<kiv::Parameter*>(&cutoff)})
                if (const float* v = section.find(p->id))
                    p->store(p->fromExternal(*v));
            section = kiv::ChunkData{};
        }
    } catch (const kiv::chunk::FormatError&) {
    }
    for (const kiv::Parameter* p : {static_cast<kiv::Parameter*>(&gain), static_cast<kiv::Parameter*>(&cutoff)})
        if (!(p->get() >= p->min && p->get() <= p->max))
            std::abort();
    return 0;
}
