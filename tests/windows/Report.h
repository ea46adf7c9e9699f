#pragma once
// What one plug-in showed a host, as lines of text that another build of the
// same sources must reproduce: exact lines (names, ids, texts, state bytes)
// and level lines (signal levels), which may differ by the last bits of the
// platform's maths library and are compared with a tolerance.

#include <cstdint>
#include <string>
#include <vector>

namespace plugincheck {

class Report {
public:
    void exact(const std::string& key, const std::string& value);
    void exact(const std::string& key, double value); // by its bits
    void level(const std::string& key, double value);

    bool write(const std::string& path) const;
    // Empty when `path` holds the same report, else what differs (or why it
    // could not be read).
    std::string differences(const std::string& path) const;

private:
    std::vector<std::string> lines;
};

std::string hex(const std::vector<std::uint8_t>& bytes);
std::string hex(const void* data, std::size_t size);

} // namespace plugincheck
