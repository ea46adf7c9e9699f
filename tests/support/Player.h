#pragma once
// A built deliverable played through one of the shared host drivers
// (ClapDriver, Vst3Driver<float>, Vst3Driver<double>) with a stereo signal on
// its main bus and parameter values typed as a user types them, converted by
// the plug-in's own text parsing (list entries by index). Values go with the
// next block, as a host's automation does.
//
//   kivtest::Player<kivtest::ClapDriver> p("twClipper", 48000.0);
//   p.set(0, "24");
//   kivtest::Stereo out = p.run(in);      // blocks of 512 by default

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Buses.h"
#include "tests/support/Bundles.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/EffectRunner.h"
#include "tests/support/Vst3Driver.h"

namespace kivtest {

template <class Driver>
struct DriverTraits;
template <>
struct DriverTraits<ClapDriver> {
    using Sample = float;
    static std::string path(const std::string& plugin) { return clapPath(plugin); }
};
template <class S>
struct DriverTraits<Vst3Driver<S>> {
    using Sample = S;
    static std::string path(const std::string& plugin) { return vst3Path(plugin); }
};

template <class Driver>
class Player {
public:
    using Sample = typename DriverTraits<Driver>::Sample;
    static constexpr const char* name = Driver::name;

    Player(const std::string& plugin, double rate = 48000.0) : driver(DriverTraits<Driver>::path(plugin)), rate(rate)
    {
        driver.activate(rate);
    }

    void set(std::uint32_t id, const char* text)
    {
        const std::optional<double> value = driver.hostValueOf(id, text);
        if (!value)
            throw std::runtime_error(std::string("refused text ") + text);
        driver.setHostValue(id, *value);
    }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Buses<Sample> buses(1);
        buses[0][0].assign(in.left.begin(), in.left.end());
        buses[0][1].assign(in.right.begin(), in.right.end());
        const Buses<Sample> out = driver.process(buses, blockFrames);
        return Stereo(std::vector<double>(out[0][0].begin(), out[0][0].end()),
                      std::vector<double>(out[0][1].begin(), out[0][1].end()));
    }

    // Deactivates and activates again, as a host does to restart processing.
    void restart() { driver.activate(rate); }

    Driver driver;

private:
    double rate;
};

} // namespace kivtest
