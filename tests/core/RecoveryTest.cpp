/*
 * Tests the recovery helpers in two parts. allFinite is checked for float and double against
 * finite extremes and against NaN and infinities placed at the start, middle and end of a block.
 * processRecovering is driven with an Echo effect whose reset count shows when a block with
 * non-finite input or output leads to a reset.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/Recovery.h"

namespace {

template <class Sample>
void checkAllFinite()
{
    using limits = std::numeric_limits<Sample>;
    // Extremes that must still count as finite: both zeros, the largest and lowest values and the
    // smallest denormal.
    const Sample finite[] = {Sample(0), -Sample(0), limits::max(), limits::lowest(), limits::denorm_min(), Sample(1)};
    const Sample bad[] = {limits::quiet_NaN(), -limits::quiet_NaN(), limits::infinity(), -limits::infinity()};
    std::vector<Sample> block(37, Sample(0.5));
    for (const Sample x : finite) {
        block[36] = x;
        EXPECT_TRUE(kiv::allFinite(block.data(), 37)) << x;
    }
    for (const Sample x : bad)
        for (const std::size_t at : {std::size_t(0), std::size_t(17), std::size_t(36)}) {
            // Refilling before each placement keeps the previous bad value from lingering at an
            // earlier position.
            std::fill(block.begin(), block.end(), Sample(0.5));
            block[at] = x;
            EXPECT_FALSE(kiv::allFinite(block.data(), 37)) << x << " at " << at;
            // Passing at as the frame count checks only the frames before the bad one, so at 17
            // only frames 0 to 16 are read; at 0 the block is empty and counts as finite.
            EXPECT_TRUE(kiv::allFinite(block.data(), static_cast<std::uint32_t>(at))) << "only the first frames count";
        }
}

TEST(Recovery, FindsNaNAndInfinitiesOnly)
{
    checkAllFinite<float>();
    checkAllFinite<double>();
}

// Passes its input on and counts resets.
struct Echo {
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* in, kiv::AudioBus<Sample>* out, std::uint32_t frames)
    {
        // Only bus 0 and its first two channels are touched, matching the two-channel bus the test
        // builds.
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                out[0].channels[c][i] = in[0].channels[c][i] * gain;
    }
    void reset() { ++resets; }
    float gain = 1.0f;
    int resets = 0;
};

TEST(Recovery, ResetsAfterABlockWithNonFiniteInputOrOutput)
{
    std::vector<float> left(8, 0.25f), right(8, 0.25f);
    float* channels[2] = {left.data(), right.data()};
    kiv::AudioBus<float> bus{false, channels, 2};
    Echo echo;

    // The same bus is passed as input and output, so Echo reads and writes the same samples.
    kiv::processRecovering(echo, &bus, 1, &bus, 1, 8); // in place
    EXPECT_EQ(echo.resets, 0);

    right[3] = std::nanf("");
    kiv::processRecovering(echo, &bus, 1, &bus, 1, 8);
    EXPECT_EQ(echo.resets, 1);

    // Finite input, infinite output: an overflow inside the effect.
    std::fill(right.begin(), right.end(), 1e30f);
    // 1e30 times 1e30 is far above the float maximum of about 3.4e38, so the product is infinity
    // although every input sample is finite.
    echo.gain = 1e30f;
    kiv::processRecovering(echo, &bus, 1, &bus, 1, 8);
    EXPECT_EQ(echo.resets, 2);

    // A silent output bus is cleared by the adapter: its contents do not count.
    std::fill(right.begin(), right.end(), std::numeric_limits<float>::infinity());
    // The reset count staying at 2 afterwards shows the infinite samples on this bus were not
    // counted.
    bus.silent = true;
    echo.gain = 1.0f;
    kiv::processRecovering(echo, &bus, 1, &bus, 1, 8);
    EXPECT_EQ(echo.resets, 2);
}

} // namespace
