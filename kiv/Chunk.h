#pragma once
// The state chunk: the framework's tagged little-endian byte format, written
// identically by both adapters.
//
//   magic u32 (0x2a436062; legacy 0x2a436061 is read only), chunk id u64,
//   [legacy: version u32], sections (tag 3) ..., end byte 0
//   section: 3, [version u32], name bytes + 0, entries ..., end byte 0
//   value entry: tag (type | 0x80 when the id fits one byte), id (1 or 4
//   bytes), value (type 1 f64, 8 i8, 16 i32, 20 f32); blob entry: 5, u32 length, bytes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kiv {

class Parameter;

struct ChunkData {
    std::uint32_t version = 0;
    std::string name;
    std::vector<std::pair<std::uint32_t, float>> values; // sorted by id, unique
    std::vector<std::uint8_t> blob;

    // Inserts at the sorted position unless the id is already there (the first wins).
    void insert(std::uint32_t id, float value);
    // The value for an id, or nullptr.
    const float* find(std::uint32_t id) const;
};

class InputStream {
public:
    // True when exactly `size` bytes were read into `buffer`.
    virtual bool read(void* buffer, std::uint32_t size) = 0;

protected:
    ~InputStream() = default;
};

class OutputStream {
public:
    virtual void write(const void* buffer, std::uint32_t size) = 0;

protected:
    ~OutputStream() = default;
};

// The shown values of the parameters, in ascending id order (the first
// parameter with an id wins): what saving writes and creation re-applies.
ChunkData currentValues(const std::vector<Parameter*>& params);

namespace chunk {

constexpr std::uint32_t magic = 0x2a436062;
constexpr std::uint32_t legacyMagic = 0x2a436061;

class FormatError : public std::runtime_error {
public:
    FormatError() : std::runtime_error("KIV chunk: malformed") {}
};

class Writer {
public:
    Writer(OutputStream& out, std::uint64_t chunkId);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const ChunkData& data);

private:
    OutputStream& out;
};

class Reader {
public:
    // Reads and checks the header; throws FormatError when it does not match.
    Reader(InputStream& in, std::uint64_t expectedChunkId);

    // Reads one section; false when the chunk has none. Throws FormatError on
    // malformed data. Lengths in the data are never trusted: a blob is read in
    // bounded pieces, so a chunk that claims more than it holds fails early.
    bool read(ChunkData& data);

private:
    std::uint8_t readByte();
    std::uint32_t readU32();
    void readExact(void* buffer, std::uint32_t size);

    InputStream* in;
    bool legacy = false;
    std::uint32_t legacyVersion = 0;
};

} // namespace chunk
} // namespace kiv
