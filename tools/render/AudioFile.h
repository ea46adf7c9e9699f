#pragma once
// Whole sound files in and out through libsndfile, as planar float channels.

#include <string>
#include <vector>

namespace render {

struct Audio {
    int sampleRate = 0;
    std::vector<std::vector<float>> channels; // all of equal length
    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Throws std::runtime_error when the file cannot be read.
Audio readAudio(const std::string& path);
// Writes a 32-bit float WAV; throws std::runtime_error on failure.
void writeWav(const std::string& path, const Audio& audio);

} // namespace render
