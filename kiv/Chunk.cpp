/*
 * Stores parameter values as a small tagged binary chunk and reads them back. Writer puts out a
 * header (magic, chunk id), then one section per write (tag, version, zero-ended name, typed
 * entries, optional blob, end tag), and its destructor adds one more end tag. Reader checks the
 * header, also accepts the legacy magic, and read returns false at that closing tag. A short read,
 * wrong tag or unknown entry type throws FormatError.
 */
#include "kiv/Chunk.h"

#include <algorithm>
#include <cstring>

#include "kiv/Parameter.h"

namespace kiv {

// A binary search on id keeps values sorted; an id already present is left alone, so the first
// value inserted for an id wins.
void ChunkData::insert(std::uint32_t id, float value)
{
    auto it = std::lower_bound(values.begin(), values.end(), id,
                               [](const auto& entry, std::uint32_t key) { return entry.first < key; });
    if (it == values.end() || it->first != id)
        values.insert(it, {id, value});
}

// The pointer points into values and stays valid only until the next insert.
const float* ChunkData::find(std::uint32_t id) const
{
    auto it = std::lower_bound(values.begin(), values.end(), id,
                               [](const auto& entry, std::uint32_t key) { return entry.first < key; });
    return it != values.end() && it->first == id ? &it->second : nullptr;
}

ChunkData currentValues(const std::vector<Parameter*>& params)
{
    ChunkData data;
    data.values.reserve(params.size());
    for (const Parameter* p : params)
        data.insert(p->id, p->toExternal(p->get()));
    return data;
}

namespace chunk {

namespace {

enum : std::uint8_t {
    endTag = 0,
    typeFloat64 = 1,
    blobTag = 5,
    sectionTag = 3,
    typeInt8 = 8,
    typeInt32 = 16,
    typeFloat32 = 20,
    shortIdFlag = 0x80,
};

// Least significant byte first, so a chunk reads the same whatever the machine's byte order; getLe
// is the inverse.
void putLe(std::uint8_t* p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t getLe(const std::uint8_t* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Blob bytes are taken in pieces of this size, so memory grows only with the
// bytes that actually arrive.
constexpr std::uint32_t blobPiece = 64 * 1024;

} // namespace

Writer::Writer(OutputStream& out, std::uint64_t chunkId) : out(out)
{
    std::uint8_t header[12];
    // The header is 12 bytes: 4 of magic, then the 8-byte chunk id.
    putLe(header, magic, 4);
    putLe(header + 4, chunkId, 8);
    out.write(header, sizeof header);
}

Writer::~Writer()
{
    // This end tag is what makes Reader::read return false; exceptions are swallowed because a
    // destructor must not throw.
    try {
        const std::uint8_t end = endTag;
        out.write(&end, 1);
    } catch (...) {
    }
}

void Writer::write(const ChunkData& data)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(6 + data.name.size() + data.values.size() * 9 + data.blob.size() + 6);
    auto put = [&](std::uint64_t v, int n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        putLe(bytes.data() + at, v, n);
    };

    put(sectionTag, 1);
    put(data.version, 4);
    bytes.insert(bytes.end(), data.name.begin(), data.name.end());
    put(0, 1);

    for (const auto& [id, v] : data.values) {
        // The range is checked before the cast, since converting an out-of-range float to int8_t
        // is undefined. For example, 3.0f takes 1 byte, while 3.5f or 300.0f goes as a 4-byte
        // float.
        const bool fitsInt8 = v >= -128.0f && v <= 127.0f && v == static_cast<float>(static_cast<std::int8_t>(v));
        const bool shortId = id < 256;
        // Ids under 256 set shortIdFlag and take 1 byte instead of 4; a float at id 300 costs 1 +
        // 4 + 4 bytes.
        put((fitsInt8 ? typeInt8 : typeFloat32) | (shortId ? shortIdFlag : 0), 1);
        put(id, shortId ? 1 : 4);
        if (fitsInt8) {
            put(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)), 1);
        } else {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put(bits, 4);
        }
    }
    if (!data.blob.empty()) {
        put(blobTag, 1);
        put(static_cast<std::uint32_t>(data.blob.size()), 4);
        bytes.insert(bytes.end(), data.blob.begin(), data.blob.end());
    }
    put(endTag, 1);
    // Building the section in memory first lets it go out in a single write.
    out.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

Reader::Reader(InputStream& in, std::uint64_t expectedChunkId) : in(&in)
{
    const std::uint32_t m = readU32();
    if (m != magic && m != legacyMagic)
        throw FormatError();
    // Legacy chunks carry one version in the header, which every section then reports.
    legacy = m == legacyMagic;
    std::uint8_t id[8];
    readExact(id, 8);
    if (getLe(id, 8) != expectedChunkId)
        throw FormatError();
    if (legacy)
        legacyVersion = readU32();
}

void Reader::readExact(void* buffer, std::uint32_t size)
{
    if (!in->read(buffer, size))
        throw FormatError();
}

std::uint8_t Reader::readByte()
{
    std::uint8_t b;
    readExact(&b, 1);
    return b;
}

std::uint32_t Reader::readU32()
{
    std::uint8_t b[4];
    readExact(b, 4);
    return static_cast<std::uint32_t>(getLe(b, 4));
}

bool Reader::read(ChunkData& data)
{
    const std::uint8_t tag = readByte();
    if (tag == endTag)
        return false;
    if (tag != sectionTag)
        throw FormatError();

    data.version = legacy ? legacyVersion : readU32();
    data.name.clear();
    for (std::uint8_t c = readByte(); c != 0; c = readByte())
        data.name.push_back(static_cast<char>(c));

    // Entries add to what data already holds: unlike the name, values and blob are not cleared
    // first.
    for (;;) {
        const std::uint8_t entry = readByte();
        if (entry == endTag)
            return true;
        if (entry == blobTag) {
            std::uint32_t remaining = readU32();
            std::vector<std::uint8_t> blob;
            while (remaining > 0) {
                const std::uint32_t piece = std::min(remaining, blobPiece);
                const std::size_t at = blob.size();
                blob.resize(at + piece);
                readExact(blob.data() + at, piece);
                remaining -= piece;
            }
            // A later blob in the same section replaces an earlier one.
            data.blob = std::move(blob);
            continue;
        }

        std::uint32_t id;
        if (entry & shortIdFlag)
            id = readByte();
        else
            id = readU32();

        float value;
        std::uint8_t raw[8];
        // The low seven bits give the value type once shortIdFlag is masked off; Writer puts out
        // only int8 and float32, but float64 and int32 are read as well.
        switch (entry & 0x7f) {
        case typeFloat64: {
            readExact(raw, 8);
            const std::uint64_t bits = getLe(raw, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            value = static_cast<float>(d);
            break;
        }
        case typeInt8:
            value = static_cast<float>(static_cast<std::int8_t>(readByte()));
            break;
        case typeInt32:
            value = static_cast<float>(static_cast<std::int32_t>(readU32()));
            break;
        case typeFloat32: {
            const std::uint32_t bits = readU32();
            std::memcpy(&value, &bits, 4);
            break;
        }
        default:
            // With an unknown type, the value's length is unknown too, so the whole read fails.
            throw FormatError();
        }
        data.insert(id, value);
    }
}

} // namespace chunk
} // namespace kiv
