#pragma once
// A built plug-in library in one of the shared host drivers (ClapDriver,
// Vst3Driver<float>, Vst3Driver<double>; see HostDriver.h), with what effect
// tests add: values typed as a user types them (converted by the plug-in's own
// text parsing, list entries by index) and a stereo signal on the main bus.
// Values go with the next block, as a host's automation does.
//
//   kivtest::Player<kivtest::ClapDriver> p("twClipper");   // activated at 48 kHz
//   p.set(0, "24");
//   kivtest::Stereo out = p.run(in);      // blocks of 512 by default
//
// tests/deliverables/HostsOf.h binds a player to a deliverable's row.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/Buses.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/HostDriver.h"
#include "tests/support/Stereo.h"
#include "tests/support/Vst3Driver.h"

namespace kivtest {

template <class Driver>
class Player : public Driver {
public:
    using Sample = typename Driver::Sample;

    // Loads the library and creates one instance, activated at `rate` (0:
    // left for the test to activate). `ranges`: what the VST3 driver
    // normalises stored values over.
    explicit Player(std::string_view plugin, double rate = 48000.0, std::span<const StoredRange> ranges = {})
        : Driver(Driver::pathOf(plugin), ranges)
    {
        if (rate > 0.0)
            activate(rate);
    }

    void activate(double newRate)
    {
        rate = newRate;
        Driver::activate(newRate);
    }
    // Deactivates and activates again, as a host does to restart processing.
    void restart() { Driver::activate(rate); }

    using Driver::set;
    // A typed text for the next block (a template, so that a literal 0 still
    // means a stored value).
    void set(std::uint32_t id, std::same_as<const char*> auto text)
    {
        const std::optional<double> value = this->hostValueOf(id, text);
        if (!value)
            throw std::runtime_error(std::string("refused text ") + text);
        this->setHostValue(id, *value);
    }

    using Driver::run;
    // A stereo signal on the main bus in blocks; the main output comes back
    // in the signal's own type.
    template <class Value>
    StereoOf<Value> run(const StereoOf<Value>& in, std::size_t blockFrames = 512)
    {
        Buses<Sample> buses(1);
        buses[0][0].assign(in.left.begin(), in.left.end());
        buses[0][1].assign(in.right.begin(), in.right.end());
        const Buses<Sample> out = this->process(buses, blockFrames);
        return StereoOf<Value>(std::vector<Value>(out[0][0].begin(), out[0][0].end()),
                               std::vector<Value>(out[0][1].begin(), out[0][1].end()));
    }

private:
    double rate = 48000.0;
};

} // namespace kivtest
