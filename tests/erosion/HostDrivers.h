#pragma once
// The built twErosion library in the project's CLAP and VST3 test hosts: the
// shared drivers (tests/support/HostDriver.h) with what these tests add:
// stereo signals in and out as doubles, whether the plug-in holds exactly a
// stored value, and its state. VST3 values are normalised so that the plug-in
// stores exactly the value given.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Signals.h"
#include "tests/support/Bundles.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/Vst3Driver.h"

namespace ErosionHost {

using ErosionTest::Stereo;

enum Id : std::uint32_t { Mode = 0, Source = 1, Frequency = 2, Q = 3, Depth = 4 };

// The stored range twErosion publishes for an id.
inline kivtest::StoredRange storedRange(std::uint32_t id)
{
    switch (id) {
    case Mode:
        return {id, 0.0f, 1.0f};
    case Source:
        return {id, 0.0f, 2.0f};
    case Frequency:
        return {id, std::log2(40.0f), std::log2(16000.0f)};
    default:
        return {id, 0.0f, 100.0f};
    }
}

template <class Sample>
kivtest::Buses<Sample> toBuses(const Stereo& s)
{
    return {kivtest::Bus<Sample>{std::vector<Sample>(s.left.begin(), s.left.end()),
                                 std::vector<Sample>(s.right.begin(), s.right.end())}};
}

template <class Sample>
Stereo toStereo(const kivtest::Buses<Sample>& b)
{
    return {std::vector<double>(b[0][0].begin(), b[0][0].end()), std::vector<double>(b[0][1].begin(), b[0][1].end())};
}

class ClapDriver : public kivtest::ClapDriver {
public:
    using Sample = float;

    explicit ClapDriver(double rate = 48000.0) : kivtest::ClapDriver(kivtest::clapPath("twErosion")) { activate(rate); }

    // `in` in blocks; the pending values go with the first block.
    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        return toStereo(process(toBuses<float>(in), blockFrames));
    }

    // Whether the plug-in holds exactly this stored value.
    bool holds(std::uint32_t id, float stored) const { return host.paramValue(id) == static_cast<double>(stored); }

    std::vector<std::uint8_t> saveState()
    {
        auto bytes = host.saveState();
        if (!bytes)
            throw std::runtime_error("save failed");
        return *bytes;
    }
    bool loadState(const std::vector<std::uint8_t>& bytes) { return host.loadState(bytes); }
};

template <class S>
class Vst3Driver : public kivtest::Vst3Driver<S> {
public:
    using Sample = S;

    explicit Vst3Driver(double rate = 48000.0) : kivtest::Vst3Driver<S>(kivtest::vst3Path("twErosion"))
    {
        this->activate(rate);
    }

    void set(std::uint32_t id, float stored) { this->setHostValue(id, normalise(id, stored)); }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        return toStereo(this->process(toBuses<S>(in), blockFrames));
    }

    bool holds(std::uint32_t id, float stored) const
    {
        const kivtest::StoredRange r = storedRange(id);
        return this->plugin->normalized(id) == static_cast<double>((stored - r.min) / (r.max - r.min));
    }

    std::vector<std::uint8_t> saveState()
    {
        auto bytes = this->plugin->saveState();
        if (!bytes)
            throw std::runtime_error("save failed");
        return *bytes;
    }
    bool loadState(const std::vector<std::uint8_t>& bytes)
    {
        return this->plugin->loadState(bytes) == Steinberg::kResultOk;
    }

    // A normalised value that the plug-in turns back into exactly `stored`
    // ((max - min) x float(n) + min in single precision), found among the
    // floats next to the plain quotient.
    static double normalise(std::uint32_t id, float stored)
    {
        const kivtest::StoredRange r = storedRange(id);
        float n = static_cast<float>((static_cast<double>(stored) - r.min) / (static_cast<double>(r.max) - r.min));
        for (int i = 0; i < 8; ++i) {
            for (const float candidate : {n, std::nextafter(n, 0.0f), std::nextafter(n, 1.0f)})
                if (std::clamp((r.max - r.min) * candidate + r.min, r.min, r.max) == stored)
                    return candidate;
            n = std::nextafter(n, (r.max - r.min) * n + r.min < stored ? 1.0f : 0.0f);
        }
        throw std::runtime_error("no normalised value gives " + std::to_string(stored));
    }
};

} // namespace ErosionHost
