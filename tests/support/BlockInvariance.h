#pragma once
// What an effect class must give whatever way a host hands it the audio: the
// same output in blocks of 1, 7 and 512 frames as in one block, the same
// rounded to float on 32-bit buses, and the same in place.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/AudioBus.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/Stereo.h"

namespace kivtest {

// `setUp(harness)` gives a fresh harness its setting; `reference` is the
// output of `in` in one block on 64-bit buses.
template <class T, class SetUp>
void expectOutputIndependentOfBlocking(SetUp&& setUp, const Stereo& in, const Stereo& reference)
{
    for (std::size_t block : {1, 7, 512}) {
        EffectHarness<T> h;
        setUp(h);
        const Stereo out = h.run(in, block);
        ASSERT_EQ(out.left, reference.left) << "block " << block;
        ASSERT_EQ(out.right, reference.right) << "block " << block;
    }
    EffectHarness<T> narrow;
    setUp(narrow);
    const Stereo floats = narrow.template run<float>(in, 100);
    for (std::size_t i = 0; i < in.frames(); ++i) {
        ASSERT_EQ(floats.left[i], static_cast<float>(reference.left[i])) << i;
        ASSERT_EQ(floats.right[i], static_cast<float>(reference.right[i])) << i;
    }
    EffectHarness<T> inPlace;
    setUp(inPlace);
    inPlace.handOver();
    Stereo buffer = in;
    double* channels[] = {buffer.left.data(), buffer.right.data()};
    const kiv::AudioBus<double> input{false, channels, 2};
    kiv::AudioBus<double> output{false, channels, 2};
    inPlace.effect().process(&input, &output, static_cast<std::uint32_t>(buffer.frames()));
    EXPECT_EQ(buffer.left, reference.left);
    EXPECT_EQ(buffer.right, reference.right);
}

} // namespace kivtest
