// Class ids of the twelve deliverables and of the test plug-ins.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "kiv/vst3/ClassId.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/testeffect/TestEffect.h"
#include "tests/support/Bundles.h"

namespace {

using kiv::PluginInfo;
using kiv::vst3::ClassId;
using kiv::vst3::classId;

// The expected layouts below are built only from each entry's name and id; the second field is
// left empty.
constexpr PluginInfo deliverables[] = {
    {"twTwinsweep", "", 0xb493fa0c}, {"twReverb", "", 0xb493fa08},    {"twDelay", "", 0xb493fa03},
    {"twChorus", "", 0xb493fa0e},    {"twBandcleave", "", 0xb493fa09}, {"twComp", "", 0xc493fa0f},
    {"twClipper", "", 0xb493fa0a},   {"twStaticut", "", 0xb493fa01},  {"twErosion", "", 0xb493fa0d},
    {"twPitch", "", 0xb493fa07},     {"twStereokit", "", 0xb493fa0b}, {"twCrusher", "", 0xb493fa02},
};

// A class id is a compile-time constant.
static_assert(classId(deliverables[5])[0] == 0xc4);

// Byte-by-byte expectations written by hand and checked against classId, for one short name, one
// long name and one eight-character name.
TEST(ClassId, HandDerivedBytes)
{
    // twComp: S = "VST" c4 93 fa 0f "twcomp" 00 00 00
    EXPECT_EQ(classId({"twComp", "", 0xc493fa0f}),
              (ClassId{0xc4, 'T', 'S', 'V', 0xfa, 0x93, 't', 0x0f, 'w', 'c', 'o', 'm', 'p', 0, 0, 0}));
    // twStereokit: the name is cut after nine characters ("twstereok").
    EXPECT_EQ(classId({"twStereokit", "", 0xb493fa0b}),
              (ClassId{0xb4, 'T', 'S', 'V', 0xfa, 0x93, 't', 0x0b, 'w', 's', 't', 'e', 'r', 'e', 'o', 'k'}));
    // twReverb: eight characters and one zero byte.
    EXPECT_EQ(classId({"twReverb", "", 0xb493fa08}),
              (ClassId{0xb4, 0x54, 0x53, 0x56, 0xfa, 0x93, 0x74, 0x08, 0x77, 0x72, 0x65, 0x76, 0x65, 0x72, 0x62, 0x00}));
}

TEST(ClassId, EveryDeliverableFollowsTheLayout)
{
    // Bytes 0 to 7 interleave the id's bytes with 'T', 'S', 'V' and the lowercased first
    // character; bytes 8 to 15 hold lowercased characters 1 to 8, with zeros past the end of the
    // name.
    for (const PluginInfo& info : deliverables) {
        SCOPED_TRACE(info.name);
        const ClassId cid = classId(info);
        // S[3..0], S[5..4], S[7..6], S[8..15]
        EXPECT_EQ(cid[0], info.id >> 24);
        EXPECT_EQ(cid[1], 'T');
        EXPECT_EQ(cid[2], 'S');
        EXPECT_EQ(cid[3], 'V');
        EXPECT_EQ(cid[4], (info.id >> 8) & 0xff);
        EXPECT_EQ(cid[5], (info.id >> 16) & 0xff);
        // tolower returns an int, and its lowercase letter is compared with the unsigned byte.
        EXPECT_EQ(cid[6], std::tolower(info.name[0]));
        EXPECT_EQ(cid[7], info.id & 0xff);
        for (std::size_t i = 1; i < 9; ++i) {
            const std::size_t length = std::strlen(info.name);
            // For twReverb, length 8: characters 1 to 7 fill bytes 8 to 14 and byte 15 is zero.
            const char expected = i < length ? static_cast<char>(std::tolower(info.name[i])) : '\0';
            EXPECT_EQ(cid[7 + i], static_cast<std::uint8_t>(expected)) << "name character " << i;
        }
    }
}

TEST(ClassId, NoTwoDeliverablesShareOne)
{
    // Twelve entries give 66 pairs, each compared once.
    for (std::size_t a = 0; a < std::size(deliverables); ++a)
        for (std::size_t b = a + 1; b < std::size(deliverables); ++b)
            EXPECT_NE(classId(deliverables[a]), classId(deliverables[b]))
                << deliverables[a].name << " " << deliverables[b].name;
}

TEST(ClassId, TheBundleRegistersItsClassId)
{
    const ClassId expected = classId(TestEffect::info);
    // Two fresh loads must both register the same 16-byte class id.
    for (int load = 0; load < 2; ++load) {
        vst3host::Module module(kivtest::vst3Path("kivTestEffect"));
        const Steinberg::PClassInfo info = module.classInfo();
        EXPECT_EQ(0, std::memcmp(info.cid, expected.data(), 16));
    }
}

} // namespace
