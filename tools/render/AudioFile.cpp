/*
 * Converts between sound files and planar Audio through libsndfile. Reading deinterleaves every
 * frame into per-channel vectors, and writing interleaves them back into a 32-bit float WAV. Both
 * close the file before checking the frame count, and both throw on a short read or write.
 */
#include "tools/render/AudioFile.h"

#include <sndfile.h>

#include <stdexcept>

namespace render {

Audio readAudio(const std::string& path)
{
    // Zeroed info, as libsndfile requires for reading; sf_open fills in the rate, channels and
    // frame count.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (got != info.frames)
        throw std::runtime_error("cannot read all of " + path);

    Audio audio;
    audio.sampleRate = info.samplerate;
    audio.channels.assign(static_cast<std::size_t>(info.channels), std::vector<float>(static_cast<std::size_t>(got)));
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i)
        for (std::size_t c = 0; c < audio.channels.size(); ++c)
            audio.channels[c][i] = interleaved[i * audio.channels.size() + c];
    return audio;
}

void writeWav(const std::string& path, const Audio& audio)
{
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // The frame count comes from the first channel, so every channel must be at least that long.
    const std::size_t frames = audio.frames();
    std::vector<float> interleaved(frames * audio.channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < audio.channels.size(); ++c)
            interleaved[i * audio.channels.size() + c] = audio.channels[c][i];
    const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
    if (written != static_cast<sf_count_t>(frames))
        throw std::runtime_error("cannot write all of " + path);
}

} // namespace render
