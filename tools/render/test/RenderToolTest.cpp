// Runs the kiv_render command as a user would, on WAV files made here, through
// the test effect's CLAP entry.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Bundles.h"

namespace {

namespace fs = std::filesystem;

const std::string testEffect = kivtest::clapPath("kivTestEffect");

// Samples are interleaved, so at() indexes frame * channels + channel; frames() returns 0 for zero
// channels instead of dividing by zero.
struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    float at(std::size_t frame, int channel) const { return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)]; }
};

// ASSERT_NE returns from this void helper on failure, so nothing is written when the file cannot
// be opened; format picks container and sample encoding.
void writeWav(const fs::path& path, const Wav& wav, int format)
{
    SF_INFO info{};
    info.samplerate = wav.rate;
    info.channels = wav.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, wav.samples.data(), static_cast<sf_count_t>(wav.frames()));
    sf_close(file);
}

// An unopenable file yields rate 0 and no channels, so callers' ASSERT_EQ checks fail instead of
// reading garbage.
Wav readWav(const fs::path& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Wav wav;
    if (!file)
        return wav;
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    wav.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, wav.samples.data(), info.frames);
    sf_close(file);
    return wav;
}

// A quarter second of two different sines at 48 kHz, as 16-bit PCM.
Wav testSignal(int channels)
{
    // 12000 frames at 48000 Hz is a quarter second; channel c advances 0.01 * (c + 1) radians per
    // frame. Rounding to whole 16-bit steps makes a PCM_16 write and read give back exactly these
    // floats.
    Wav wav{48000, channels, {}};
    for (int i = 0; i < 12000; ++i)
        for (int c = 0; c < channels; ++c)
            wav.samples.push_back(static_cast<float>(std::round(16000.0 * std::sin(0.01 * (c + 1) * i)) / 32768.0));
    return wav;
}

// exitCode is -1 when the command did not exit normally.
struct ToolRun {
    int exitCode;
    std::string err;
};

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep directories of concurrent runs apart.
        dir = fs::temp_directory_path() /
              ("kiv_render_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun render(const std::string& args)
    {
        const fs::path errFile = dir / "stderr.txt";
        // stdout is discarded and stderr goes to a file, which is read back after the command
        // ends.
        const std::string command = quoted(KIV_RENDER_TOOL) + " " + args + " > /dev/null 2> " + quoted(errFile.string());
        const int status = std::system(command.c_str());
        std::ifstream in(errFile);
        std::stringstream err;
        err << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
    }
    std::string path(const char* name) const { return quoted((dir / name).string()); }
    static std::string quoted(const std::string& text)
    {
        std::string q = "'";
        q.append(text).append("'");
        return q;
    }

    fs::path dir;
};

// The CPU line must start stderr or follow a newline; group 2 captures the number.
const std::regex cpuLine(R"((^|\n)dsp_cpu_s=([0-9]+\.[0-9]+)\n)");

TEST_F(RenderTool, RendersThroughTheClapEntryAndReportsTheLoopCpuTime)
{
    const Wav in = testSignal(2);
    writeWav(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    const ToolRun run = render("-p Gain=-6 " + testEffect + " " + path("in.wav") + " " + path("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.err, m, cpuLine)) << run.err;
    EXPECT_GE(std::stod(m[2]), 0.0);

    const Wav out = readWav(dir / "out.wav");
    ASSERT_EQ(out.rate, 48000);
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames(), in.frames());
    // -6 dB is 10^(-0.3), about 0.501; every 97th frame of both channels is compared.
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < in.frames(); i += 97)
        for (int c = 0; c < 2; ++c)
            EXPECT_FLOAT_EQ(out.at(i, c), in.at(i, c) * gain) << "frame " << i << " channel " << c;
}

TEST_F(RenderTool, BlockSizeTailAndParameterIdsGiveTheSameSignalLonger)
{
    // Float samples let the two renders be compared with exact equality.
    writeWav(dir / "in.wav", testSignal(2), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(render("--param gain=-6 " + testEffect + " " + path("in.wav") + " " + path("a.wav")).exitCode, 0);
    const ToolRun run = render("-b 100 -t 0.01 -p 0=-6 " + testEffect + " " + path("in.wav") + " " +
                           path("b.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Wav a = readWav(dir / "a.wav");
    const Wav b = readWav(dir / "b.wav");
    // The 0.01 s tail at 48000 Hz adds 0.01 * 48000 = 480 frames; the different block size must
    // not change the first frames.
    ASSERT_EQ(b.frames(), a.frames() + 480);
    for (std::size_t i = 0; i < a.frames(); ++i)
        ASSERT_EQ(a.at(i, 0), b.at(i, 0)) << "frame " << i;
    // The tail renders from zero-padded input, so it is expected to be silent.
    for (std::size_t i = a.frames(); i < b.frames(); ++i)
        ASSERT_EQ(b.at(i, 1), 0.0f) << "tail frame " << i;
}

TEST_F(RenderTool, ListEntriesAreReadByTheirNames)
{
    const Wav in = testSignal(1);
    writeWav(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Bypass and Probe take list entries given by their names rather than numbers.
    const ToolRun run = render("-p Gain=-20 -p Bypass=On -p Probe=pass " + testEffect + " " +
                           path("in.wav") + " " + path("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Bypassed, so unity gain; the mono input feeds both channels.
    const Wav out = readWav(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    for (std::size_t i = 0; i < in.frames(); i += 101) {
        EXPECT_EQ(out.at(i, 0), in.at(i, 0));
        EXPECT_EQ(out.at(i, 1), in.at(i, 0));
    }
}

TEST_F(RenderTool, WritesTwoChannelsForEveryOutputBus)
{
    const Wav in = testSignal(2);
    writeWav(dir / "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const ToolRun run = render(kivtest::clapPath("kivMultiBus") + " " + path("in.wav") + " " + path("out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Wav out = readWav(dir / "out.wav");
    // Six channels means three output ports at two channels each; one frame checks the
    // pass-through and the 0.5 and 0.25 scaled copies.
    ASSERT_EQ(out.channels, 6);
    const std::size_t i = 1234;
    EXPECT_EQ(out.at(i, 1), in.at(i, 1));
    EXPECT_EQ(out.at(i, 2), in.at(i, 0) * 0.5f);
    EXPECT_EQ(out.at(i, 5), in.at(i, 1) * 0.25f);
}

TEST_F(RenderTool, RefusesWhatItCannotDo)
{
    writeWav(dir / "in.wav", testSignal(2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string files = testEffect + " " + path("in.wav") + " " + path("out.wav");

    ToolRun run = render("-p NoSuchParam=1 " + files);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("no parameter NoSuchParam"), std::string::npos) << run.err;

    run = render("-p Gain=loud " + files);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("Gain"), std::string::npos) << run.err;

    // A zero block size is rejected by option parsing, which exits with 2.
    run = render("-b 0 " + files);
    EXPECT_EQ(run.exitCode, 2);

    run = render(testEffect + " " + path("missing.wav") + " " + path("out.wav"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("missing.wav"), std::string::npos) << run.err;

    // Loading a WAV as the library throws before any audio is written, so out.wav must not appear.
    run = render(path("in.wav") + " " + path("in.wav") + " " + path("out.wav"));
    EXPECT_NE(run.exitCode, 0) << "a WAV file is no plug-in library";
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

} // namespace
