// The built twPitch library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): what a listener hears (pass-through at 0 semitones, also
// after a shift and back; the slope of a ramp; where the splices fall; the
// input's peak never exceeded; no change from pausing) and what a host sees
// (parameters and their texts, the saved state).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twPitch.h"
#include "tests/support/Stereo.h"

namespace {

using kivtest::Stereo;

// Parameter ids as a host sees them. ParametersAndTheirTexts also expects parameterId(i) == i, so
// these double as the parameters' list positions.
enum Id : std::uint32_t { Detune = 0, WindowSize = 1, Overlap = 2, WindowMode = 3 };

// Every host in these tests is built at this rate, and frame counts below are derived from it: 20
// ms is 960 frames, and a 40 ms window is 1920.
constexpr double rate = 48000.0;

template <class Host>
class TwPitch : public ::testing::Test {};
// Each TYPED_TEST below runs once for every host type in HostsOf<Pitch::Plugin>, reported under
// HostNames; TypeParam is that host type.
TYPED_TEST_SUITE(TwPitch, kivtest::HostsOf<Pitch::Plugin>, kivtest::HostNames);

// Uniform noise in (-peak, peak), different on each channel, every sample a float.
Stereo noise(std::size_t frames, double peak = 0.9)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    // A fixed seed, so every call yields the same samples and two instances fed noise(n) receive
    // identical input.
    std::uint64_t state = 0x2545f4914f6cdd1dull;
    for (std::size_t i = 0; i < frames; ++i) {
        // One 64-bit linear congruential step; the multiply and add wrap modulo 2^64.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits scaled by 2^-24 give [0, 1), mapped to [-1, 1) and scaled by peak. The
        // float cast makes each sample exact in single precision, so 32-bit buses carry the same
        // values as 64-bit ones.
        s.left[i] = static_cast<float>((static_cast<double>(state >> 40) * 0x1.0p-24 * 2.0 - 1.0) * peak);
        // Bits 8 to 31 of the same state, so the right channel differs from the left.
        s.right[i] = static_cast<float>((static_cast<double>((state >> 8) & 0xffffff) * 0x1.0p-24 * 2.0 - 1.0) * peak);
    }
    return s;
}

Stereo sine(std::size_t frames, double hz, double amplitude = 0.5)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        // Phase advances 2π·hz/rate per frame. For example, 220 Hz at 48 kHz repeats about every
        // 218.2 frames.
        const double phase = 6.283185307179586 * hz / rate * static_cast<double>(i);
        s.left[i] = static_cast<float>(amplitude * std::sin(phase));
        s.right[i] = static_cast<float>(amplitude * std::cos(phase));
    }
    return s;
}

// n * step on the left (exact in single precision), its negative on the right.
constexpr double rampStep = 0x1.0p-16;
// The left channel reaches 59999·2^-16 ≈ 0.9155 at 60000 frames. Because i < 2^24 and the step is
// a power of two, every sample is exact as a float.
Stereo ramp(std::size_t frames)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = static_cast<double>(i) * rampStep;
        // Negated, so the right channel falls at the same rate and both signs of slope are
        // checked.
        s.right[i] = -s.left[i];
    }
    return s;
}

// Largest absolute difference between neighbouring frames on either channel. The first pair
// compared is (from, from + 1), so a range of fewer than two frames gives 0.
double largestStep(const Stereo& s, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = from + 1; i < to; ++i)
        largest = std::max({largest, std::fabs(s.left[i] - s.left[i - 1]), std::fabs(s.right[i] - s.right[i - 1])});
    return largest;
}

// Frequency ratio of a shift: 12 gives 2, -12 gives 0.5, 7 gives about 1.4983.
double ratio(float semitones) { return std::exp2(semitones / 12.0); }

template <class Host>
void shift(Host& d, float detune, float windowMs, float overlap, float mode)
{
    // All four are set by displayed value before any run, so they reach the effect together.
    d.setShown(Detune, detune);
    d.setShown(WindowSize, windowMs);
    d.setShown(Overlap, overlap);
    d.setShown(WindowMode, mode);
}

TYPED_TEST(TwPitch, ParametersAndTheirTexts)
{
    // Number of parameters, then each parameter's name, its id equal to its position, and that it
    // is automatable.
    TypeParam d(rate);
    ASSERT_EQ(d.parameterCount(), 4u);
    const char* names[] = {"Detune", "Window Size", "Overlap", "Window Mode"};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.parameterName(i), names[i]);
        EXPECT_EQ(d.parameterId(i), i);
        EXPECT_TRUE(d.automatable(i)) << i;
    }
    const struct {
        std::uint32_t id;
        float shown;
        const char* text;
        const char* unit;
    } cases[] = {
        {Detune, 0.0f, "0.00", "st"},      {Detune, -12.0f, "-12.00", "st"},  {Detune, 7.25f, "7.25", "st"},
        {Detune, 0.01f, "0.01", "st"},     {WindowSize, 40.0f, "40.0", "ms"}, {WindowSize, 2.0f, "2.0", "ms"},
        {WindowSize, 800.0f, "800.0", "ms"}, {Overlap, 50.0f, "50.0", "%"},   {Overlap, 0.0f, "0.0", "%"},
        {WindowMode, 0.0f, "Fixed", ""},   {WindowMode, 1.0f, "Random", ""},
    };
    for (const auto& c : cases) {
        // For the CLAP driver the expected text carries the unit after a space, for example "7.25
        // st"; other hosts expect the number alone.
        const bool unitInText = std::is_base_of_v<kivtest::ClapDriver, TypeParam>;
        const std::string expected = std::string(c.text) + (unitInText ? std::string(" ") + c.unit : "");
        // The shown value is converted to its stored form, then the host formats that stored
        // value. This checks the round trip, not just a formatter.
        EXPECT_EQ(d.text(c.id, kivtest::storedOf<Pitch::Plugin>(c.id, c.shown)), expected) << c.id << " " << c.shown;
    }
    EXPECT_NEAR(*d.storedFromText(Detune, "7.5"), 7.5, 1e-6);
    // Window Size is stored as log2 of milliseconds: 100 ms is stored as about 6.6439.
    EXPECT_NEAR(*d.storedFromText(WindowSize, "100"), std::log2(100.0), 1e-6);
    // Overlap is stored as the percentage itself.
    EXPECT_NEAR(*d.storedFromText(Overlap, "25"), 25.0, 1e-5);
    // A new instance holds 40 ms, stored as log2(40) ≈ 5.3219.
    EXPECT_NEAR(d.storedValue(WindowSize), std::log2(40.0), 1e-6);
}

TYPED_TEST(TwPitch, StateRoundTrip)
{
    TypeParam a(rate);
    // Every parameter is moved off its default, so a state that dropped any of them would fail.
    shift(a, 3.5f, 123.4f, 12.5f, 1.0f);
    // Runs a block so the values are handed over and processing has begun before saving.
    a.run(noise(64));
    const std::vector<std::uint8_t> bytes = a.save();
    TypeParam b(rate);
    ASSERT_TRUE(b.load(bytes));
    // Each stored value must come back within 1e-6 in the second instance.
    for (std::uint32_t id : {Detune, WindowSize, Overlap, WindowMode})
        EXPECT_NEAR(b.storedValue(id), a.storedValue(id), 1e-6) << id;
    EXPECT_NEAR(b.storedValue(Detune), 3.5, 1e-6);
    // 123.4 ms is restored as log2(123.4) ≈ 6.947.
    EXPECT_NEAR(b.storedValue(WindowSize), std::log2(123.4), 1e-6);
    // The mode is compared through its text, "Random", rather than as a raw number.
    EXPECT_EQ(b.text(WindowMode, static_cast<float>(b.storedValue(WindowMode))), a.text(WindowMode, 1.0f));
}

TYPED_TEST(TwPitch, PassesTheInputAtZeroSemitones)
{
    TypeParam d(rate);
    const Stereo in = noise(5000);
    // 480-frame blocks leave a last block of 200 frames (5000 = 10·480 + 200). Passing that
    // partial block must also be bit-exact.
    const Stereo out = d.run(in, 480);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// After a shift, 0 semitones passes the input again, exactly and without
// delay once a 20 ms fade is over, and the fade steps no more than the input
// or the shifted sound themselves.
TYPED_TEST(TwPitch, AfterAShiftAndBackPassesTheInputWithoutDelayOrClick)
{
    const Stereo in = sine(36000, 220.0);
    for (float detune : {7.0f, -4.0f}) {
        // The reference runs the whole input shifted and gives the step size of the shifted sound;
        // d switches back partway through.
        TypeParam reference(rate), d(rate);
        shift(reference, detune, 40.0f, 50.0f, 0.0f);
        shift(d, detune, 40.0f, 50.0f, 0.0f);
        const Stereo shifted = reference.run(in);
        // 24000 frames, which is 0.5 s.
        const std::size_t back = 24000;
        Stereo out = d.run(in.slice(0, back));
        // Takes effect at the start of the next run, so the switch lands exactly on frame back.
        d.setShown(Detune, 0.0f);
        out.append(d.run(in.slice(back, in.size())));

        const std::size_t fadeEnd = back + 960; // 20 ms
        // Exact equality from the end of the fade proves the dry input is passed with no delay.
        for (std::size_t i = fadeEnd; i < in.size(); ++i) {
            ASSERT_EQ(out.left[i], in.left[i]) << detune << " " << i;
            ASSERT_EQ(out.right[i], in.right[i]) << detune << " " << i;
        }
        // Crossfading two signals of amplitude 0.5 (range 1) over 960 frames can add up to 1/960 ≈
        // 0.00104 per frame beyond either signal's own steps. 1e-6 covers rounding.
        const double allowed = std::max(largestStep(in, 0, in.size()), largestStep(shifted, 0, in.size())) +
                               2.0 * 0.5 / 960.0 + 1e-6;
        // The range starts one frame before the switch and ends one after the fade, so the steps
        // into and out of the fade are included.
        EXPECT_LE(largestStep(out, back - 1, fadeEnd + 1), allowed) << detune;
        // The shift was heard before: the output was not the input.
        EXPECT_NE(out.left[back - 1], in.left[back - 1]) << detune;
    }
}

// Between splices (no crossfade) the output of a ramp rises by the pitch
// ratio per frame.
TYPED_TEST(TwPitch, RampSlopeIsThePitchRatio)
{
    const Stereo in = ramp(60000);
    for (float detune : {12.0f, 7.0f, 3.0f, 0.5f, -5.0f, -12.0f}) {
        TypeParam d(rate);
        // Overlap 0 disables the crossfade, so each splice is a single jump and every other frame
        // follows the ramp exactly.
        shift(d, detune, 40.0f, 0.0f, 0.0f);
        const Stereo out = d.run(in);
        // For 7 semitones each output frame should rise about 1.4983·2^-16.
        const double expected = ratio(detune);
        std::size_t matching = 0, counted = 0;
        // Starts at 9600 frames (0.2 s), after the output has begun following the ramp.
        for (std::size_t i = 9600; i < in.size(); ++i, ++counted) {
            const double slope = (out.left[i] - out.left[i - 1]) / rampStep;
            const double slopeRight = -(out.right[i] - out.right[i - 1]) / rampStep;
            // A frame counts only when both channels are within 0.01 of the ratio.
            matching += std::fabs(slope - expected) < 0.01 && std::fabs(slopeRight - expected) < 0.01;
        }
        // One splice per 40 ms window (1920 frames).
        EXPECT_GE(matching, counted - counted / 1920 - 2) << detune;
    }
}

// Splice positions in the output of a ramp, without crossfade: where the
// output leaves the ramp's slope.
template <class Host>
std::vector<std::size_t> spliceSpacings(float detune, float windowMs, float mode)
{
    Host d(rate);
    // Overlap 0 keeps each splice a single jump.
    shift(d, detune, windowMs, 0.0f, mode);
    const Stereo in = ramp(60000);
    const Stereo out = d.run(in);
    const double expected = ratio(detune);
    std::vector<std::size_t> spacings;
    std::size_t last = 0;
    for (std::size_t i = 1; i < in.size(); ++i) {
        const double slope = (out.left[i] - out.left[i - 1]) / rampStep;
        // Following the ramp gives a slope equal to the ratio, at most 2. A splice jumps by
        // roughly a window of frames, far beyond 5 ramp steps.
        if (std::fabs(slope - expected) > 5.0) {
            // The first splice only starts the count; spacings are measured from the second splice
            // on.
            if (last > 0)
                spacings.push_back(i - last);
            last = i;
        }
    }
    return spacings;
}

TYPED_TEST(TwPitch, FixedWindowsSpliceEveryWindowSizeOfOutput)
{
    const struct {
        float detune;
        float ms;
    } cases[] = {{7.0f, 40.0f}, {-5.0f, 20.0f}, {12.0f, 10.0f}, {-12.0f, 25.0f}, {2.0f, 100.0f}};
    for (const auto& c : cases) {
        const std::vector<std::size_t> spacings = spliceSpacings<TypeParam>(c.detune, c.ms, 0.0f);
        // Window length in output frames: 40 ms is 1920 and 10 ms is 480.
        const double frames = rate * c.ms / 1000.0;
        // 60000 frames hold about 60000/frames windows, less 3 for the start and the ends. For 10
        // ms this requires at least 122 spacings.
        ASSERT_GE(spacings.size(), static_cast<std::size_t>(60000 / frames) - 3) << c.detune << " " << c.ms;
        // Fixed windows must splice within one frame of the window length every time.
        for (std::size_t s : spacings)
            EXPECT_NEAR(static_cast<double>(s), frames, 1.0) << c.detune << " " << c.ms;
    }
}

TYPED_TEST(TwPitch, RandomWindowsSpliceWithinHalfToTwiceWindowSize)
{
    const struct {
        float detune;
        float ms;
    } cases[] = {{7.0f, 20.0f}, {-7.0f, 15.0f}, {12.0f, 10.0f}};
    for (const auto& c : cases) {
        const std::vector<std::size_t> spacings = spliceSpacings<TypeParam>(c.detune, c.ms, 1.0f);
        const double frames = rate * c.ms / 1000.0;
        // At least 20 spacings so the spread checks below mean something.
        ASSERT_GE(spacings.size(), 20u) << c.detune;
        for (std::size_t s : spacings) {
            // Each spacing must lie between half and twice the window, with a frame of slack
            // either side.
            EXPECT_GE(static_cast<double>(s), 0.5 * frames - 1.0) << c.detune;
            EXPECT_LE(static_cast<double>(s), 2.0 * frames + 1.0) << c.detune;
        }
        const auto [shortest, longest] = std::minmax_element(spacings.begin(), spacings.end());
        // A spacing under 0.8 and another over 1.25 windows show the lengths really vary instead
        // of staying at one value.
        EXPECT_LT(static_cast<double>(*shortest), 0.8 * frames) << c.detune;
        EXPECT_GT(static_cast<double>(*longest), 1.25 * frames) << c.detune;
        // A new instance draws the same windows.
        EXPECT_EQ(spliceSpacings<TypeParam>(c.detune, c.ms, 1.0f), spacings) << c.detune;
    }
}

TYPED_TEST(TwPitch, OutputNeverExceedsTheInputsPeak)
{
    const Stereo in = noise(48000, 0.9);
    // The true peak of the drawn samples, which can sit a little under 0.9.
    double peak = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
        peak = std::max({peak, std::fabs(in.left[i]), std::fabs(in.right[i])});
    // The extremes: 800 ms and 2 ms windows, 0 % and 100 % overlap, both modes, and a near-zero
    // 0.02 semitones.
    const struct {
        float detune, ms, overlap, mode;
    } settings[] = {
        {12.0f, 800.0f, 100.0f, 1.0f}, {-12.0f, 2.0f, 0.0f, 0.0f}, {5.0f, 37.0f, 63.0f, 1.0f},
        {-0.3f, 10.0f, 100.0f, 0.0f},  {0.02f, 2.0f, 50.0f, 1.0f}, {-7.0f, 300.0f, 20.0f, 1.0f},
    };
    for (const auto& s : settings) {
        TypeParam d(rate);
        shift(d, s.detune, s.ms, s.overlap, s.mode);
        // 333-frame blocks, so block edges fall at odd places within the windows.
        const Stereo out = d.run(in, 333);
        double largest = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i)
            largest = std::max({largest, std::fabs(out.left[i]), std::fabs(out.right[i])});
        // The relative margin of 1e-15 allows only rounding above the input's peak.
        EXPECT_LE(largest, peak * (1.0 + 1e-15)) << s.detune << " " << s.ms;
        // Guards against a silent output passing the first check.
        EXPECT_GT(largest, 0.5 * peak) << s.detune << " " << s.ms;
    }
}

TYPED_TEST(TwPitch, StoppingAndStartingProcessingDoesNotChangeTheOutput)
{
    const Stereo in = noise(24000);
    // Both instances get the same settings. One runs straight through; the other pauses after
    // every 1500 frames.
    TypeParam continuous(rate), paused(rate);
    shift(continuous, -3.0f, 60.0f, 70.0f, 1.0f);
    shift(paused, -3.0f, 60.0f, 70.0f, 1.0f);
    const Stereo expected = continuous.run(in, 500);
    Stereo out;
    // Each 1500-frame chunk is three 500-frame blocks, so both instances see the same block
    // boundaries. 24000 frames make 16 chunks.
    for (std::size_t at = 0; at < in.size(); at += 1500) {
        out.append(paused.run(in.slice(at, std::min(at + 1500, in.size())), 500));
        paused.pause();
    }
    // Bit-exact equality: pausing may not reset or advance any state.
    EXPECT_EQ(out.left, expected.left);
    EXPECT_EQ(out.right, expected.right);
}

} // namespace
