// The reported tail covers the filters' ring: after a quarter second of
// full-scale noise, nothing above -90 dBFS comes out later than tailFrames(),
// for every filter type at low and high resonance, at a low cutoff and at a
// high one swept down four octaves by the LFO, with and without oversampling,
// and for both units in serial and in parallel.

#include <sstream>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/Random.h"
#include "effects/modfilter/Plugin.h"
#include "tests/support/EffectHarness.h"

namespace modfiltertest {
namespace {

using Fixture = kivtest::HandedOver<ModFilter::Plugin>;

struct Case {
    int type1;
    int type2;
    int routing;
    float q;      // percent
    float cutoff; // Hz
    float mod;    // octaves of LFO sweep
    int rate;
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    std::ostringstream name;
    name << 'T' << c.type1 << "_T" << c.type2 << "_R" << c.routing << "_Q" << static_cast<int>(c.q) << "_F"
         << static_cast<int>(c.cutoff) << "_M" << static_cast<int>(c.mod) << "_S" << c.rate;
    return name.str();
}

class FilterTail : public testing::TestWithParam<Case> {};

TEST_P(FilterTail, NothingAudibleAfterIt)
{
    const Case& c = GetParam();
    Fixture f(c.rate);
    f.set(f.effect().filterType1.id, static_cast<float>(c.type1));
    f.set(f.effect().filterType2.id, static_cast<float>(c.type2));
    f.set(f.effect().filterRouting.id, static_cast<float>(c.routing));
    f.set(f.effect().filterBalance.id, 50.0f);
    f.set(f.effect().filterQ.id, c.q);
    f.set(f.effect().filterCutoff.id, std::log2(c.cutoff));
    f.set(f.effect().filterMod.id, c.mod);
    f.set(f.effect().lfoRate.id, std::log2(3.0f));
    const std::uint32_t tail = f.effect().tailFrames();
    if (tail == kiv::infiniteTail)
        GTEST_SKIP() << "rings for ever";

    constexpr std::size_t block = 512;
    std::vector<float> l(block), r(block), outL, outR;
    kiv::Random left(kiv::Random::leftSeed), right(kiv::Random::rightSeed);
    for (std::size_t done = 0; done < static_cast<std::size_t>(c.rate) / 4; done += block) {
        for (std::size_t i = 0; i < block; ++i) {
            l[i] = static_cast<float>(left.next());
            r[i] = static_cast<float>(right.next());
        }
        f.process(l, r, outL, outR);
    }
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    const std::size_t end = tail + std::max<std::size_t>(tail, static_cast<std::size_t>(c.rate) / 2);
    for (std::size_t start = 0; start < end; start += block) {
        f.process(l, r, outL, outR);
        for (std::size_t i = 0; i < block; ++i)
            if (start + i >= tail && !(std::fabs(outL[i]) <= 3.1622776e-5f && std::fabs(outR[i]) <= 3.1622776e-5f))
                FAIL() << "plays " << outL[i] << ", " << outR[i] << " at frame " << start + i << " of the silence, tail "
                       << tail;
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (int type = 1; type <= 11; ++type)
        for (const float q : {0.0f, 50.0f, 85.0f, 100.0f})
            for (const int rate : {44100, 96000}) {
                all.push_back({type, 0, 0, q, 80.0f, 0.0f, rate});
                all.push_back({type, 0, 0, q, 2000.0f, 4.0f, rate});
            }
    // Both units: one rings into the other in serial, side by side in parallel.
    for (const int routing : {0, 1})
        for (const float q : {50.0f, 85.0f}) {
            all.push_back({2, 10, routing, q, 300.0f, 2.0f, 48000});
            all.push_back({8, 5, routing, q, 300.0f, 2.0f, 48000});
            all.push_back({11, 4, routing, q, 1000.0f, 0.0f, 48000});
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Settings, FilterTail, testing::ValuesIn(cases()), caseName);

} // namespace
} // namespace modfiltertest
