// The effect contract, for every effect class in Rows.h: what any host may do
// to a block (split it anywhere, send it empty, pass the same buffers in and
// out) leaves the output unchanged; construction leaves nothing undefined; the
// audio path never allocates; the parameter list is the row's table.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/Rows.h"
#include "tests/support/AllocationCount.h"

namespace {

using namespace kivtest;

// Sample rate for every harness in this file; frames is the length of the main noise input, which
// the split and empty-block checks cut into blocks.
constexpr std::int32_t rate = 48000;
constexpr std::size_t frames = 2048;

// Empty typed fixture; each TYPED_TEST below runs once per effect class in Effects::Types.
template <class T>
class EffectContract : public ::testing::Test {};

// Names each typed instantiation after its row's name rather than an index, so a failure shows
// which effect broke.
struct EffectNames {
    template <class T>
    static std::string GetName(int)
    {
        return rowOf<T>().name;
    }
};

TYPED_TEST_SUITE(EffectContract, Effects::Types, EffectNames);

enum class Setting { Defaults, Heavy };
// Every check that loops over these runs each case once at construction values and once after the
// heavy texts are applied.
constexpr Setting settings[] = {Setting::Defaults, Setting::Heavy};
const char* label(Setting s) { return s == Setting::Heavy ? "heavy setting" : "defaults"; }

// Defaults leaves the harness as constructed; Heavy sets each entry of the row's heavy list
// through its text, in list order.
template <class T>
void apply(EffectHarness<T>& harness, Setting setting)
{
    if (setting == Setting::Heavy)
        for (const kivheavy::Setting& s : heavyOf(rowOf<T>()))
            harness.setText(s.id, s.text);
}

// Index and values of the first sample that differs by more than
// `tolerance` (bits, when 0), or an empty string.
template <class Sample>
std::string firstDifference(const Buses<Sample>& expected, const Buses<Sample>& actual, double tolerance = 0.0)
{
    if (expected.size() != actual.size())
        return "bus counts differ";
    // Bus counts, then each channel's length, are checked before any sample, and only channels 0
    // and 1 of each bus are compared.
    for (std::size_t b = 0; b < expected.size(); ++b)
        for (std::size_t c = 0; c < 2; ++c) {
            if (expected[b][c].size() != actual[b][c].size())
                return "lengths differ";
            for (std::size_t i = 0; i < expected[b][c].size(); ++i) {
                const Sample e = expected[b][c][i];
                const Sample a = actual[b][c][i];
                // With tolerance 0 the comparison goes through sameBits; otherwise the absolute
                // difference is taken in double, so e = 1.0 and a = 1.25 pass with a tolerance of
                // 0.5.
                const bool same = tolerance == 0.0 ? sameBits(e, a) : std::fabs(static_cast<double>(e) - a) <= tolerance;
                if (!same) {
                    std::ostringstream out;
                    // Seventeen significant digits, so two values that differ only in low bits
                    // also print differently.
                    out.precision(17);
                    out << "bus " << b << " channel " << c << " frame " << i << ": " << e << " vs " << a;
                    return out.str();
                }
            }
        }
    // The empty string means no difference, which is what the EXPECT_EQ calls compare against.
    return {};
}

// The input in blocks whose sizes cycle through `sizes`.
template <class T, class Sample>
Buses<Sample> runSplit(EffectHarness<T>& harness, const Buses<Sample>& in, const std::vector<std::size_t>& sizes)
{
    // The length comes from the first channel of the first input bus; every block reads and writes
    // at offset `at` in the same in and out buffers.
    const std::size_t total = in[0][0].size();
    Buses<Sample> out = filledBuses<Sample>(EffectHarness<T>::outputBuses, total);
    std::size_t next = 0;
    // `next` advances after each block and wraps, so sizes {5, 700, 1, 90, 1000} over 2048 frames
    // give 5, 700, 1, 90, 1000, 5 and then 247, the last one cut by the min; sizes must be
    // non-empty and hold no zero, or the loop never ends.
    for (std::size_t at = 0; at < total; next = (next + 1) % sizes.size()) {
        const std::size_t n = std::min(sizes[next], total - at);
        harness.block(in, out, at, static_cast<std::uint32_t>(n));
        at += n;
    }
    return out;
}

// A first block of the same size for both: parameter changes may ramp over
// the block that follows them, so splits are compared once values are settled.
template <class T, class Sample>
EffectHarness<T>& settle(EffectHarness<T>& harness, Setting setting)
{
    // Applying the setting before this 256-frame block lets any ramp finish inside it, so both
    // harnesses reach the compared input in the same settled state.
    apply(harness, setting);
    harness.run(noiseBuses<Sample>(EffectHarness<T>::inputBuses, 256, 3), 256);
    return harness;
}

template <class T, class Sample>
void checkSplits()
{
    // A blockTolerance of 0 demands identical bits; a non-zero one allows that absolute difference
    // per sample.
    const double tolerance = rowOf<T>().blockTolerance;
    const Buses<Sample> in = noiseBuses<Sample>(EffectHarness<T>::inputBuses, frames);
    // Single frames, a power of two, 333 (2048 = 6 × 333 + 50, so the run ends on a short block)
    // and an irregular cycle that includes a one-frame block.
    const std::vector<std::vector<std::size_t>> splits = {{1}, {64}, {333}, {5, 700, 1, 90, 1000}};
    for (const Setting setting : settings) {
        // The reference runs all 2048 frames in one call after settling; each split gets a freshly
        // built harness, so no state carries over between cases.
        EffectHarness<T> whole(rate);
        const Buses<Sample> expected = settle<T, Sample>(whole, setting).run(in, frames);
        for (const std::vector<std::size_t>& sizes : splits) {
            EffectHarness<T> split(rate);
            EXPECT_EQ(firstDifference(expected, runSplit(settle<T, Sample>(split, setting), in, sizes), tolerance), "")
                << label(setting) << ", blocks from " << sizes[0] << " frames, " << sizeof(Sample) * 8 << "-bit";
        }
    }
}

TYPED_TEST(EffectContract, ABlockSplitAnywhereGivesTheSameOutput)
{
    // Checked at both sample widths, each with its own fresh harnesses.
    checkSplits<TypeParam, float>();
    checkSplits<TypeParam, double>();
}

template <class T, class Sample>
void checkEmptyBlocks()
{
    const double tolerance = rowOf<T>().blockTolerance;
    const Buses<Sample> in = noiseBuses<Sample>(EffectHarness<T>::inputBuses, frames);
    for (const Setting setting : settings) {
        EffectHarness<T> plain(rate);
        // The reference is two 1024-frame blocks, the same cuts the gaps harness makes, so the
        // empty blocks are the only difference.
        const Buses<Sample> expected = runSplit(settle<T, Sample>(plain, setting), in, {frames / 2});

        // The same blocks with empty ones before, between and after them; an
        // empty block leaves the buffers it is given alone.
        EffectHarness<T> gaps(rate);
        settle<T, Sample>(gaps, setting);
        // Output starts at 7, so any frame the two real blocks fail to write stays 7 and shows up
        // as a difference.
        Buses<Sample> out = filledBuses<Sample>(EffectHarness<T>::outputBuses, frames, Sample(7));
        // junkIn and untouched have one frame each and are the only buffers passed with zero
        // frames; untouched must still hold 9 afterwards.
        const Buses<Sample> junkIn = filledBuses<Sample>(EffectHarness<T>::inputBuses, 1, Sample(-5));
        Buses<Sample> untouched = filledBuses<Sample>(EffectHarness<T>::outputBuses, 1, Sample(9));
        // at takes 0, 1024 and 2048: two empty blocks go before each position, and at 2048 only
        // the empty pair runs, after the last real block.
        for (const std::size_t at : {std::size_t{0}, frames / 2, frames}) {
            gaps.block(junkIn, untouched, 0, 0);
            gaps.block(junkIn, untouched, 0, 0);
            if (at < frames)
                gaps.block(in, out, at, static_cast<std::uint32_t>(frames / 2));
        }
        EXPECT_EQ(firstDifference(expected, out, tolerance), "") << label(setting) << ", " << sizeof(Sample) * 8 << "-bit";
        // Compared with tolerance 0, so the one-frame output must keep exactly 9.
        EXPECT_EQ(firstDifference(filledBuses<Sample>(EffectHarness<T>::outputBuses, 1, Sample(9)), untouched), "");

        // What follows the empty blocks still matches.
        const Buses<Sample> more = noiseBuses<Sample>(EffectHarness<T>::inputBuses, 256, 2);
        // Both harnesses continue on the same 256 frames; a match shows the empty blocks left no
        // state that alters later output.
        EXPECT_EQ(firstDifference(plain.run(more, 256), gaps.run(more, 256), tolerance), "") << label(setting);
    }
}

TYPED_TEST(EffectContract, AnEmptyBlockChangesNothing)
{
    checkEmptyBlocks<TypeParam, float>();
    checkEmptyBlocks<TypeParam, double>();
}

template <class T, class Sample>
void checkInPlace()
{
    const Buses<Sample> in = noiseBuses<Sample>(EffectHarness<T>::inputBuses, frames);
    for (const Setting setting : settings) {
        EffectHarness<T> separate(rate);
        apply(separate, setting);
        EffectHarness<T> shared(rate);
        apply(shared, setting);
        // Neither harness gets a settling block and no tolerance is allowed: the same setting and
        // the same single 256-frame call must give identical bits whether output shares the input
        // buffers or not.
        EXPECT_EQ(firstDifference(separate.run(in, 256), shared.runInPlace(in, 256)), "")
            << label(setting) << ", " << sizeof(Sample) * 8 << "-bit";
    }
}

TYPED_TEST(EffectContract, InPlaceBuffersGiveWhatSeparateOnesGive)
{
    checkInPlace<TypeParam, float>();
    checkInPlace<TypeParam, double>();
}

TYPED_TEST(EffectContract, TheFirstBlockAfterConstructionOverJunkIsDefined)
{
    // 512 frames of 64-bit samples, processed right after construction and the setting, with no
    // settling block.
    const Buses<double> in = noiseBuses<double>(EffectHarness<TypeParam>::inputBuses, 512);
    for (const Setting setting : settings) {
        std::vector<Buses<double>> outputs;
        // Per the failure message, each harness is built over memory filled with one of these
        // bytes; any member left unset by construction would make the output depend on the byte.
        for (const int junk : {0x00, 0xa5, 0xff}) {
            EffectHarness<TypeParam> harness(rate, junk);
            apply(harness, setting);
            outputs.push_back(harness.run(in, 512));
            // ASSERT_TRUE ends the test at the first non-finite sample, before the comparisons
            // below run.
            for (const Bus<double>& bus : outputs.back())
                for (const std::vector<double>& channel : bus)
                    for (const double s : channel)
                        ASSERT_TRUE(std::isfinite(s)) << label(setting) << ", memory filled with " << junk;
        }
        // Both other runs are compared bit for bit against the zero-filled one.
        EXPECT_EQ(firstDifference(outputs[0], outputs[1]), "") << label(setting) << ": 0x00 against 0xa5";
        EXPECT_EQ(firstDifference(outputs[0], outputs[2]), "") << label(setting) << ": 0x00 against 0xff";
    }
}

TYPED_TEST(EffectContract, ProcessingAndParameterChangesNeverAllocate)
{
    using T = TypeParam;
    // Inputs, outputs and the harness are built outside the counted lambda, so only the calls
    // inside it count.
    const Buses<float> in32 = noiseBuses<float>(EffectHarness<T>::inputBuses, frames);
    const Buses<double> in64 = noiseBuses<double>(EffectHarness<T>::inputBuses, frames);
    Buses<float> out32 = filledBuses<float>(EffectHarness<T>::outputBuses, frames);
    Buses<double> out64 = filledBuses<double>(EffectHarness<T>::outputBuses, frames);
    EffectHarness<T> harness(rate);
    // The sequence covers an empty block, heavy texts set between blocks, both sample widths on
    // one harness, a single frame at offset 7, and every parameter driven to max and then min with
    // a block after each change.
    const long allocations = allocationsDuring([&] {
        harness.block(in32, out32, 0, 512); // hands every parameter over
        harness.block(in32, out32, 0, 0);
        for (const kivheavy::Setting& s : heavyOf(rowOf<T>()))
            harness.setText(s.id, s.text);
        harness.block(in32, out32, 0, static_cast<std::uint32_t>(frames));
        harness.block(in64, out64, 0, static_cast<std::uint32_t>(frames));
        harness.block(in64, out64, 7, 1);
        for (const ParamRow& p : rowOf<T>().parameters) {
            harness.set(p.id, p.max);
            harness.block(in32, out32, 0, 64);
            harness.set(p.id, p.min);
            harness.block(in64, out64, 0, 64);
        }
    });
    // One allocation anywhere in the sequence fails the test; the count does not say which call
    // made it.
    EXPECT_EQ(allocations, 0);
}

TYPED_TEST(EffectContract, ParameterIdsAreUniqueAndAsTheRowLists)
{
    const Deliverable& row = rowOf<TypeParam>();
    EffectHarness<TypeParam> harness(rate);
    const std::vector<kiv::Parameter*>& params = harness.effect().params;
    // Uniqueness is checked over the effect's own list first, so a repeated id is reported even
    // when the count check below stops the test.
    std::set<std::uint32_t> ids;
    for (const kiv::Parameter* p : params)
        EXPECT_TRUE(ids.insert(p->id).second) << "id " << p->id << " appears twice";

    // The count must match before the loop, which pairs params[i] with row.parameters[i], so order
    // matters as well as content.
    ASSERT_EQ(params.size(), row.parameters.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const kiv::Parameter& p = *params[i];
        const ParamRow& r = row.parameters[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(p.id, r.id);
        EXPECT_STREQ(p.name, r.name);
        EXPECT_STREQ(p.unit, r.unit);
        EXPECT_EQ(p.kind, r.kind);
        EXPECT_EQ(p.automatable, r.automatable);
        EXPECT_EQ(p.min, r.min);
        EXPECT_EQ(p.max, r.max);
        // The value of a freshly built harness must equal the row's initial value exactly.
        EXPECT_EQ(p.get(), r.initial);
        if (r.kind == kiv::List) {
            // A list spans min to max inclusive, so min 0 and max 3 need four entries; entry e is
            // formatted from toExternal(e) and must read exactly as the row's text.
            ASSERT_EQ(static_cast<std::size_t>(r.max - r.min) + 1, r.entries.size());
            for (std::size_t e = 0; e < r.entries.size(); ++e) {
                std::ostringstream text;
                p.format(text, p.toExternal(static_cast<float>(e)));
                EXPECT_EQ(text.str(), r.entries[e]);
            }
        } else {
            // Only list parameters may carry entry texts.
            EXPECT_TRUE(r.entries.empty());
        }
    }
}

} // namespace
