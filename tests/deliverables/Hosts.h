/*
 * Wraps the CLAP driver and the VST3 driver at 32- and 64-bit samples behind AnyHost, so
 * host-level tests drive each the same way: activate at a rate, set host values, process double
 * buses and read latency. makeHost picks the wrapper from a Standard and a row's name, while
 * allEntries, the PrintTo overloads and the name functions feed gtest's value-parameterised
 * suites. toStored and wide tell a direct run how each standard turns a host value into a stored
 * one and which sample width it processes. firstDifference then compares host output against that
 * run bit for bit.
 */
#pragma once
// The three ways the host-level suite plays a deliverable: through CLAP, and
// through VST3 with 32- and 64-bit samples, behind one interface.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/vst3/ParameterText.h"
#include "tests/deliverables/Rows.h"
#include "tests/support/Bundles.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/Vst3Driver.h"

namespace kivtest {

// Vst3Double is the VST3 wrapper that processes 64-bit samples.
enum class Standard { Clap, Vst3, Vst3Double };

inline const char* standardName(Standard s)
{
    return s == Standard::Clap ? "Clap" : s == Standard::Vst3 ? "Vst3" : "Vst3Double";
}

class AnyHost {
public:
    virtual ~AnyHost() = default;
    virtual void activate(double rate) = 0;
    virtual void setHostValue(std::uint32_t id, double value) = 0;
    // Empty when the text cannot be read for that id; callers treat that as a failure.
    virtual std::optional<double> hostValueOf(std::uint32_t id, const char* text) const = 0;
    // Buses are double whatever the standard's sample width; each wrapper converts on the way in
    // and out.
    virtual Buses<double> process(const Buses<double>& in, std::size_t blockFrames) = 0;
    virtual std::uint32_t latency() = 0;
    // The stored value a host value of this standard gives.
    virtual float toStored(const kiv::Parameter& p, double value) const = 0;
    virtual bool wide() const = 0;
};

class ClapAnyHost final : public AnyHost {
public:
    explicit ClapAnyHost(const std::string& name) : driver(clapPath(name)) {}
    void activate(double rate) override { driver.activate(rate); }
    void setHostValue(std::uint32_t id, double value) override { driver.setHostValue(id, value); }
    std::optional<double> hostValueOf(std::uint32_t id, const char* text) const override
    {
        return driver.hostValueOf(id, text);
    }
    Buses<double> process(const Buses<double>& in, std::size_t blockFrames) override
    {
        // CLAP is driven with 32-bit samples only, so input is rounded to float before processing
        // and the result is widened back to double.
        return convertBuses<double>(driver.process(convertBuses<float>(in), blockFrames));
    }
    std::uint32_t latency() override { return driver.latency(); }
    // Clamped to the stored range in double, then single precision.
    float toStored(const kiv::Parameter& p, double value) const override
    {
        return static_cast<float>(std::clamp(value, static_cast<double>(p.min), static_cast<double>(p.max)));
    }
    bool wide() const override { return false; }

    ClapDriver driver;
};

template <class Sample>
class Vst3AnyHost final : public AnyHost {
public:
    explicit Vst3AnyHost(const std::string& name) : driver(vst3Path(name)) {}
    void activate(double rate) override { driver.activate(rate); }
    void setHostValue(std::uint32_t id, double value) override { driver.setHostValue(id, value); }
    std::optional<double> hostValueOf(std::uint32_t id, const char* text) const override
    {
        return driver.hostValueOf(id, text);
    }
    Buses<double> process(const Buses<double>& in, std::size_t blockFrames) override
    {
        return convertBuses<double>(driver.process(convertBuses<Sample>(in), blockFrames));
    }
    std::uint32_t latency() override { return driver.latency(); }
    float toStored(const kiv::Parameter& p, double value) const override
    {
        // A normalized value that gives no stored value leaves the parameter's current value.
        return kiv::vst3::storedFromNormalized(p, value).value_or(p.get());
    }
    // True only for the double instantiation.
    bool wide() const override { return sizeof(Sample) == 8; }

    Vst3Driver<Sample> driver;
};

inline std::unique_ptr<AnyHost> makeHost(Standard s, const std::string& name)
{
    // Vst3Double breaks out of the switch to the final return, which also catches any value not
    // listed.
    switch (s) {
    case Standard::Clap:
        return std::make_unique<ClapAnyHost>(name);
    case Standard::Vst3:
        return std::make_unique<Vst3AnyHost<float>>(name);
    case Standard::Vst3Double:
        break;
    }
    return std::make_unique<Vst3AnyHost<double>>(name);
}

// Every row of Rows.h, for value-parameterised tests.
inline const std::vector<Entry>& allEntries()
{
    // Built once on first call and shared by every suite that instantiates over it.
    static const std::vector<Entry> entries = Effects::entries();
    return entries;
}

// Printers gtest uses in failure messages: a row by its name and a standard by its label.
inline void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.row->name; }
inline void PrintTo(Standard s, std::ostream* out) { *out << standardName(s); }

inline std::string entryName(const ::testing::TestParamInfo<Entry>& info) { return info.param.row->name; }

using HostCase = std::tuple<Entry, Standard>;
inline std::string hostCaseName(const ::testing::TestParamInfo<HostCase>& info)
{
    return std::string(std::get<0>(info.param).row->name) + "_" + standardName(std::get<1>(info.param));
}

// Index and values of the first sample whose bits differ, or an empty string.
inline std::string firstDifference(const Buses<double>& expected, const Buses<double>& actual)
{
    if (expected.size() != actual.size())
        return "bus counts differ";
    // Only channels 0 and 1 are walked, over expected's length; actual is read through at(), so a
    // shorter actual channel throws instead of being read past its end.
    for (std::size_t b = 0; b < expected.size(); ++b)
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < expected[b][c].size(); ++i)
                if (!sameBits(expected[b][c][i], actual[b][c].at(i)))
                    return "bus " + std::to_string(b) + " channel " + std::to_string(c) + " frame " +
                        std::to_string(i) + ": " + std::to_string(expected[b][c][i]) + " vs " +
                        std::to_string(actual[b][c][i]);
    return {};
}

} // namespace kivtest
