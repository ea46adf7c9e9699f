// State streams of the CLAP test host.
#include <algorithm>
#include <cstring>

#include "tests/hosts/clap/ClapHost.h"

namespace kivtest {

namespace {

// Sink collects the bytes of a save. Each write takes at most perCall bytes and the total stops at
// limit, and every write after the limit answers mode.failure. `calls` counts every write, failed
// ones included.
struct Sink {
    StreamMode mode;
    std::vector<std::uint8_t> bytes;
    std::size_t calls = 0;

    static std::int64_t write(const clap_ostream* stream, const void* buffer, std::uint64_t size)
    {
        auto& self = *static_cast<Sink*>(stream->ctx);
        ++self.calls;
        if (self.bytes.size() >= self.mode.limit)
            return self.mode.failure;
        // The check above keeps the subtraction from wrapping. For example, with limit 10, 8 bytes
        // held, perCall 4 and size 100, n = min(100, 4, 2) = 2.
        const std::uint64_t n = std::min({size, self.mode.perCall, self.mode.limit - self.bytes.size()});
        auto p = static_cast<const std::uint8_t*>(buffer);
        self.bytes.insert(self.bytes.end(), p, p + n);
        return static_cast<std::int64_t>(n);
    }
};

struct Source {
    StreamMode mode;
    // Source holds only a reference to the bytes, so they must outlive it; loadState uses it only
    // for the length of one load call.
    const std::vector<std::uint8_t>& bytes;
    std::size_t position = 0;
    std::size_t calls = 0;

    static std::int64_t read(const clap_istream* stream, void* buffer, std::uint64_t size)
    {
        auto& self = *static_cast<Source*>(stream->ctx);
        ++self.calls;
        if (self.position >= self.mode.limit)
            return self.mode.failure;
        // n is also capped by the bytes left, so position never passes the end, and at the end a
        // read answers 0 rather than failure.
        const std::uint64_t n = std::min({size, self.mode.perCall, self.mode.limit - self.position,
                                          static_cast<std::uint64_t>(self.bytes.size() - self.position)});
        if (n > 0)
            std::memcpy(buffer, self.bytes.data() + self.position, n);
        self.position += n;
        return static_cast<std::int64_t>(n); // 0 at the end of the bytes
    }
};

const clap_plugin_state* stateOf(const ClapHost& host)
{
    return static_cast<const clap_plugin_state*>(host.extension(CLAP_EXT_STATE));
}

} // namespace

std::optional<std::vector<std::uint8_t>> ClapHost::saveState(StreamMode mode)
{
    const clap_plugin_state* state = stateOf(*this);
    if (state == nullptr)
        return std::nullopt;
    // The stream's ctx points at this local sink, so it is valid only during the save call.
    Sink sink{mode, {}};
    const clap_ostream stream{&sink, &Sink::write};
    const bool ok = state->save(plugin_, &stream);
    // The call count is stored before `ok` is checked, so a test also sees how many writes a
    // failed save made.
    streamCalls = sink.calls;
    if (!ok)
        return std::nullopt;
    return std::move(sink.bytes);
}

bool ClapHost::loadState(const std::vector<std::uint8_t>& bytes, StreamMode mode)
{
    const clap_plugin_state* state = stateOf(*this);
    if (state == nullptr)
        return false;
    Source source{mode, bytes};
    const clap_istream stream{&source, &Source::read};
    const bool ok = state->load(plugin_, &stream);
    streamCalls = source.calls;
    return ok;
}

} // namespace kivtest
