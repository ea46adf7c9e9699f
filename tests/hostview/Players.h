#pragma once
// One deliverable played by a host through either standard: the same blocks,
// the same settings, the same questions, so that a test reads alike for CLAP
// and VST3.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "kiv/dsp/Random.h"
#include "tests/support/Buses.h"

namespace hostview {

// The deliverables of the build (tests/support/Bundles.h).
std::vector<std::string> deliverables();

enum class Standard { Clap, Vst3 };
const char* standardName(Standard standard);

// Every deliverable through each standard, for tests that run once per pair,
// and the pair's test name (twName_Clap, twName_Vst3).
using DeliverableCase = std::tuple<std::string, Standard>;
std::vector<DeliverableCase> deliverableCases();
std::string caseName(const DeliverableCase& c);

// Per bus, two channels of one block.
using Buses = kivtest::Buses<float>;

// `count` stereo buses of `frames` silent frames.
Buses silence(std::size_t count, std::size_t frames);

// Full-scale white noise, a new block each call.
class Noise {
public:
    Buses next(std::size_t count, std::size_t frames);

private:
    kiv::Random left{kiv::Random::leftSeed};
    kiv::Random right{kiv::Random::rightSeed};
};

// A parameter change, as a host value of the player's standard (CLAP: the
// stored value; VST3: the normalised value).
struct Change {
    std::uint32_t id;
    double value;
};

// A list or switch parameter as the player's standard lists it: its host
// values entry by entry.
struct ListParameter {
    std::uint32_t id;
    std::string name;
    std::vector<double> entries;
};

// An automatable continuous or stepped parameter as the player's standard
// lists it: its host range and default (CLAP: stored values; VST3:
// normalised) and the steps over that range (0 when continuous; CLAP: a
// stepped one whole numbers, max - min steps; VST3: its step count).
struct RangedParameter {
    std::uint32_t id;
    std::string name;
    double min, max, initial;
    std::int32_t steps;
};

class Player {
public:
    virtual ~Player() = default;

    std::size_t inputBuses() const { return inputs; }
    std::size_t outputBuses() const { return outputs; }

    // The host value of a typed text; nothing when the plug-in refuses it.
    virtual std::optional<double> valueOf(std::uint32_t id, const char* text) const = 0;
    // The changes a deliverable's heavy setting makes (empty when it has none).
    std::vector<Change> heavySetting() const;
    virtual std::vector<ListParameter> lists() const = 0;
    virtual std::vector<RangedParameter> ranged() const = 0;
    // A parameter's current host value.
    virtual double value(std::uint32_t id) const = 0;

    // One block, with `automation` arriving in it (at its first frame).
    virtual Buses process(const Buses& in, const std::vector<Change>& automation = {}) = 0;
    // Changes made between blocks as a host's own controls make them (CLAP:
    // a flush; VST3: the edit controller's setParamNormalized).
    virtual void edit(const std::vector<Change>& changes) = 0;

    // The reported tail (kiv::infiniteTail for an infinite one) and latency.
    virtual std::uint32_t tail() = 0;
    virtual std::uint32_t latency() = 0;
    // How often the plug-in told the host of a new tail (CLAP: tail changed).
    // VST3 has no such notice; there this counts the component's restarts,
    // which only a latency change may bring.
    virtual int tailNotices() const = 0;
    // The tail the host read on the last of them (CLAP; nothing before the
    // first and under VST3).
    virtual std::optional<std::uint32_t> tailOnLastNotice() const = 0;

    const std::string name;

protected:
    explicit Player(std::string name) : name(std::move(name)) {}
    std::size_t inputs = 1;
    std::size_t outputs = 1;
};

// A new instance, activated at `rate`, in the shared host drivers
// (tests/support/ClapDriver.h and Vst3Driver.h).
std::unique_ptr<Player> play(Standard standard, const std::string& name, double rate = 48000.0);

// Whether two runs of blocks are the same to the bit.
bool sameBits(const Buses& a, const Buses& b);

} // namespace hostview
