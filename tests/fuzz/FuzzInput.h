#pragma once
// How a state-load fuzz input is laid out, shared by the fuzz target and the
// seed generator:
//
//   byte 0   which deliverable (index into the build's list, modulo its size)
//   byte 1   bit 0: 0 CLAP, 1 VST3; bit 1 (VST3): a failing call reports
//            success with no bytes instead of an error
//   byte 2   bytes handed out per stream call (0: all that is asked for)
//   byte 3-4 bytes after which every stream call fails (little-endian;
//            0xffff: never)
//   rest     the state bytes

#include <cstdint>
#include <string>
#include <vector>

namespace kivfuzz {

constexpr std::size_t headerSize = 5;

struct Header {
    std::uint8_t plugin = 0;
    std::uint8_t flags = 0;
    std::uint8_t perCall = 0;
    std::uint16_t failAfter = 0xffff;
};

inline std::vector<std::uint8_t> encode(const Header& h, const std::vector<std::uint8_t>& state)
{
    std::vector<std::uint8_t> bytes{h.plugin, h.flags, h.perCall, static_cast<std::uint8_t>(h.failAfter & 0xff),
                                    static_cast<std::uint8_t>(h.failAfter >> 8)};
    bytes.insert(bytes.end(), state.begin(), state.end());
    return bytes;
}

} // namespace kivfuzz
