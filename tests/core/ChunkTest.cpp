/*
 * Checks the KIV chunk format through its Writer and Reader. The helpers written and decoded pass
 * one ChunkData through a Writer into a MemoryOut, or a byte vector through a Reader out of a
 * MemoryIn, under a chunk id that defaults to twinsweepId. The writer tests pin exact bytes,
 * including how the encoding of each entry depends on its value and its id. The reader tests cover
 * round trips, the legacy form, other value types, duplicate ids and every kind of malformed
 * input, each of which must raise FormatError with one fixed message.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "kiv/Chunk.h"
#include "kiv/PluginBase.h"
#include "kiv/State.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kivtest::MemoryIn;
using kivtest::MemoryOut;

constexpr std::uint32_t twinsweepId = 0xb493fa0c;

// Returns the whole chunk for one section. The Writer lives in its own block, so anything its
// destructor writes is already in out.bytes when they are returned.
Bytes written(const kiv::ChunkData& data, std::uint32_t chunkId = twinsweepId)
{
    MemoryOut out;
    {
        kiv::chunk::Writer writer(out, chunkId);
        writer.write(data);
    }
    return out.bytes;
}

// Reads the first section only and ignores read's result. A malformed stream comes out of here as
// a FormatError thrown by the Reader.
kiv::ChunkData decoded(const Bytes& bytes, std::uint32_t chunkId = twinsweepId)
{
    MemoryIn in(bytes);
    kiv::chunk::Reader reader(in, chunkId);
    kiv::ChunkData data;
    reader.read(data);
    return data;
}

// Ids 300 and 1 are inserted out of order, yet the bytes hold id 1 first: 18 leading bytes, a
// three-byte entry for id 1 with 1.0, a nine-byte entry for id 300 with 2.5, then two closing
// bytes, 32 in all.
TEST(ChunkWriter, WritesTheDocumentedExample)
{
    kiv::ChunkData data;
    data.insert(300, 2.5f);
    data.insert(1, 1.0f);
    const Bytes expected = {0x62, 0x60, 0x43, 0x2a, 0x0c, 0xfa, 0x93, 0xb4, 0x00, 0x00, 0x00,
                            0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0x01, 0x01, 0x14,
                            0x2c, 0x01, 0x00, 0x00, 0x00, 0x00, 0x20, 0x40, 0x00, 0x00};
    EXPECT_EQ(written(data), expected);
}

TEST(ChunkWriter, ChoosesTagByValueAndId)
{
    struct Case {
        std::uint32_t id;
        float value;
        Bytes entry;
    };
    // For id 5, whole values from -128 to 127 (and -0.0, written as 0) take a three-byte entry,
    // while 128 and 0.5 take six. Id 256 adds three bytes to each form, so the width of the id
    // depends on the id alone.
    const Case cases[] = {
        {5, -128.0f, {0x88, 0x05, 0x80}},
        {5, 127.0f, {0x88, 0x05, 0x7f}},
        {5, -0.0f, {0x88, 0x05, 0x00}},
        {5, 128.0f, {0x94, 0x05, 0x00, 0x00, 0x00, 0x43}},
        {5, 0.5f, {0x94, 0x05, 0x00, 0x00, 0x00, 0x3f}},
        {256, 3.0f, {0x08, 0x00, 0x01, 0x00, 0x00, 0x03}},
        {256, 1000.0f, {0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x7a, 0x44}},
    };
    for (const auto& c : cases) {
        kiv::ChunkData data;
        data.insert(c.id, c.value);
        const Bytes bytes = written(data);
        // Drops the 18 bytes before the first entry and the 2 after it, leaving the single entry.
        const Bytes entry(bytes.begin() + 18, bytes.end() - 2);
        EXPECT_EQ(entry, c.entry) << "id " << c.id << " value " << c.value;
    }
    kiv::ChunkData nan;
    // NaN is not a whole number, so it must take the same tag as 128 and 0.5.
    nan.insert(1, std::nanf(""));
    EXPECT_EQ(written(nan)[18], 0x94);
}

TEST(ChunkWriter, WritesBlobOnlyWhenPresent)
{
    kiv::ChunkData data;
    data.blob = {0xaa, 0xbb};
    const Bytes bytes = written(data);
    // The expected tail holds the blob's two bytes after a five-byte lead-in and before the
    // closing pair. The decode check shows that the blob survives a round trip.
    const Bytes tail(bytes.begin() + 18, bytes.end());
    EXPECT_EQ(tail, (Bytes{0x05, 0x02, 0x00, 0x00, 0x00, 0xaa, 0xbb, 0x00, 0x00}));
    EXPECT_EQ(decoded(bytes).blob, data.blob);
}

TEST(ChunkReader, RoundTripsValuesAndName)
{
    kiv::ChunkData data;
    data.version = 9;
    data.name = "main";
    data.insert(7, 0.25f);
    data.insert(2, 100.0f);
    data.insert(70000, -3.0f);
    // Id 70000 needs more than two bytes of id, and 0.25 and -3.0 use both value forms. The values
    // must come back equal in content and in order.
    const kiv::ChunkData back = decoded(written(data));
    EXPECT_EQ(back.version, 9u);
    EXPECT_EQ(back.name, "main");
    EXPECT_EQ(back.values, data.values);
}

TEST(ChunkReader, ReadsLegacyFormAndOtherValueTypes)
{
    // Legacy magic, version 7 in the header, sections without their own version.
    const Bytes legacy = {0x61, 0x60, 0x43, 0x2a, 0x0c, 0xfa, 0x93, 0xb4, 0, 0, 0, 0, 7, 0, 0, 0,
                          0x03, 0x00, 0x88, 0x02, 0x05, 0x00, 0x00};
    const kiv::ChunkData data = decoded(legacy);
    EXPECT_EQ(data.version, 7u);
    ASSERT_EQ(data.values.size(), 1u);
    EXPECT_EQ(data.values[0], std::make_pair(2u, 5.0f));

    // float64 (type 1) and int32 (type 16) entries; duplicate id: the first wins.
    Bytes mixed = {0x62, 0x60, 0x43, 0x2a, 0x0c, 0xfa, 0x93, 0xb4, 0, 0, 0, 0, 0x03, 0, 0, 0, 0, 0x00};
    const double d = 0.75;
    std::uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    mixed.insert(mixed.end(), {0x81, 0x04});
    mixed.insert(mixed.end(), raw, raw + 8);
    mixed.insert(mixed.end(), {0x90, 0x03, 0xfe, 0xff, 0xff, 0xff});
    mixed.insert(mixed.end(), {0x88, 0x04, 0x09});
    mixed.insert(mixed.end(), {0x00, 0x00});
    // Id 4 appears twice, first as float64 0.75 and later as a one-byte 9. The list comes back
    // sorted by id, 3 before 4, and keeps 0.75.
    const kiv::ChunkData values = decoded(mixed);
    ASSERT_EQ(values.values.size(), 2u);
    EXPECT_EQ(values.values[0], std::make_pair(3u, -2.0f));
    EXPECT_EQ(values.values[1], std::make_pair(4u, 0.75f));
}

TEST(ChunkReader, ReadsOnlyTheFirstSection)
{
    kiv::ChunkData first, second;
    first.insert(1, 1.0f);
    second.insert(1, 2.0f);
    MemoryOut out;
    {
        kiv::chunk::Writer writer(out, twinsweepId);
        writer.write(first);
        writer.write(second);
    }
    // Two write calls produce two sections. The reader stops after the first, so id 1 reads back
    // as 1.0.
    EXPECT_EQ(decoded(out.bytes).values, first.values);
}

TEST(ChunkReader, EmptyChunkHasNoSection)
{
    MemoryOut out;
    { kiv::chunk::Writer writer(out, twinsweepId); }
    MemoryIn in(out.bytes);
    kiv::chunk::Reader reader(in, twinsweepId);
    kiv::ChunkData data;
    // A chunk with no section is not an error: read returns false instead of throwing.
    EXPECT_FALSE(reader.read(data));
}

TEST(ChunkReader, RejectsMalformedData)
{
    kiv::ChunkData data;
    data.insert(1, 1.0f);
    const Bytes good = written(data);

    // Returns true only for a FormatError with the exact message. A clean decode returns false,
    // and any other exception escapes and fails the test.
    auto fails = [](const Bytes& bytes, std::uint32_t id = twinsweepId) {
        try {
            decoded(bytes, id);
        } catch (const kiv::chunk::FormatError& e) {
            EXPECT_STREQ(e.what(), "KIV chunk: malformed");
            return true;
        }
        return false;
    };
    // This id differs from twinsweepId in a single bit, and the reader must still refuse it.
    EXPECT_TRUE(fails(good, 0xb493fa08)) << "foreign chunk id";
    Bytes badMagic = good;
    badMagic[0] = 0x63;
    EXPECT_TRUE(fails(badMagic)) << "wrong magic";

    Bytes badTag = good;
    badTag[18] = 0x95; // value type 21 is unknown
    EXPECT_TRUE(fails(badTag)) << "unknown value type";

    Bytes badSection = good;
    // Byte 12 holds the section tag, which is 0x03 in every chunk the writer produces here.
    badSection[12] = 0x04;
    EXPECT_TRUE(fails(badSection)) << "unknown section tag";

    // Cut anywhere before the end of the first section.
    for (std::size_t length = 0; length + 1 < good.size(); ++length)
        EXPECT_TRUE(fails(Bytes(good.begin(), good.begin() + length))) << "cut at " << length;

    // A blob that claims four gigabytes but ends early fails without allocating them.
    Bytes hugeBlob(good.begin(), good.begin() + 18);
    // Keeps the first 18 bytes, then claims a blob length of 0xffffffff with only two bytes
    // following.
    hugeBlob.insert(hugeBlob.end(), {0x05, 0xff, 0xff, 0xff, 0xff, 0x01, 0x02});
    EXPECT_TRUE(fails(hugeBlob)) << "short blob";

    // A name that never ends.
    Bytes endlessName(good.begin(), good.begin() + 17);
    // Everything from byte 17 onward is replaced by 1000 'n' bytes, so the stream ends inside the
    // name.
    endlessName.insert(endlessName.end(), 1000, 'n');
    EXPECT_TRUE(fails(endlessName)) << "unterminated name";
}

} // namespace
