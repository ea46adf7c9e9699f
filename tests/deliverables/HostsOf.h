#pragma once
// One deliverable's built library in each of the three ways a host plays it
// (CLAP, VST3 with 32-bit and with 64-bit samples), for the typed host-level
// tests of the effect's own folder:
//
//   template <class Host>
//   class TwCrusher : public ::testing::Test {};
//   TYPED_TEST_SUITE(TwCrusher, kivtest::HostsOf<Crusher::Plugin>, kivtest::HostNames);
//
//   TYPED_TEST(TwCrusher, Something)
//   {
//       TypeParam host;               // the library loaded, one instance
//       host.activate(44100.0);
//       host.setShown(Decimate, 1000.0f);
//       const auto out = host.process(in, 512);  // Buses<typename TypeParam::Sample>
//   }
//
// The library is named by the effect's row (tests/deliverables/rows), VST3
// values are normalised over the row's stored ranges, and shown values are
// stored the way the effect class's own parameters store them. Everything
// else is the player's (tests/support/Player.h) and its driver's
// (tests/support/HostDriver.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/Row.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/EffectHost.h"
#include "tests/support/HostDriver.h"
#include "tests/support/Player.h"
#include "tests/support/Vst3Driver.h"

namespace kivtest {

// The row's stored ranges, as the VST3 driver normalises over them.
template <class Effect>
std::span<const StoredRange> storedRangesOf()
{
    static const std::vector<StoredRange> ranges = [] {
        std::vector<StoredRange> all;
        for (const ParamRow& p : rowOf<Effect>().parameters)
            all.push_back({p.id, p.min, p.max});
        return all;
    }();
    return ranges;
}

// The stored value of a shown value, as the effect class's parameter stores it.
template <class Effect>
float storedOf(std::uint32_t id, float shown)
{
    static EffectHost host;
    static const Effect effect(host);
    for (const kiv::Parameter* p : effect.params)
        if (p->id == id)
            return p->fromExternal(shown);
    throw std::out_of_range("no parameter with id " + std::to_string(id));
}

// A player of the effect's deliverable, activated at `rate` (by default left
// for the test to activate).
template <class Driver, class Effect>
class HostOf : public Player<Driver> {
public:
    explicit HostOf(double rate = 0.0) : Player<Driver>(rowOf<Effect>().name, rate, storedRangesOf<Effect>()) {}

    // A shown value (a logarithmic parameter's frequency, a list's index) for the next block.
    void setShown(std::uint32_t id, float shown) { this->set(id, storedOf<Effect>(id, shown)); }
};

template <class Effect>
using HostsOf = ::testing::Types<HostOf<ClapDriver, Effect>, HostOf<Vst3Driver<float>, Effect>,
                                 HostOf<Vst3Driver<double>, Effect>>;

// Typed-test names: Clap, Vst3, Vst3Double.
struct HostNames {
    template <class Host>
    static std::string GetName(int)
    {
        return Host::name;
    }
};

} // namespace kivtest
