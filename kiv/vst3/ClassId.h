#pragma once
// The 16-byte VST3 class id of a deliverable, fixed at compile time from its
// 32-bit plug-in id and its name:
//
//   S = "VST", the id most significant byte first, the first nine characters of
//       the name in lower case (zero-padded)
//   cid = S read as a GUID {u32, u16, u16, u8[8]} and stored in the Windows GUID
//         layout: S3 S2 S1 S0, S5 S4, S7 S6, S8 .. S15
//
// The bytes are the same on every platform, so a class id never changes.

#include <array>
#include <cstdint>

#include "kiv/PluginInfo.h"

namespace kiv::vst3 {

using ClassId = std::array<std::uint8_t, 16>;

constexpr ClassId classId(const PluginInfo& info)
{
    std::array<std::uint8_t, 16> s{'V', 'S', 'T'};
    for (int i = 0; i < 4; ++i)
        s[3 + i] = static_cast<std::uint8_t>(info.id >> (24 - 8 * i));
    const char* name = info.name;
    for (int i = 0; i < 9 && name[i] != '\0'; ++i) {
        const char c = name[i];
        s[7 + i] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ClassId{s[3], s[2], s[1], s[0], s[5], s[4], s[7], s[6],
                   s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15]};
}

} // namespace kiv::vst3
