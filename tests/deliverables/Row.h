#pragma once
// What the shared suites know of one deliverable: its row (see Rows.h for how
// to add one) and the effect class behind it.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "kiv/EffectTraits.h"
#include "kiv/Parameter.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHarness.h"
#include "tools/heavy/HeavySettings.h"

namespace kivtest {

// One parameter as a host lists it, in the effect's listing order.
struct ParamRow {
    std::uint32_t id;
    const char* name;
    const char* unit;
    std::int32_t kind; // kiv::Continuous, kiv::Stepped or kiv::List
    bool automatable;
    float min;     // stored range and initial stored value (a logarithmic
    float max;     // parameter stores log2 of its shown value)
    float initial;
    std::vector<const char*> entries{}; // a list's entry names, by index
};

// The text shown for a stored value, without the unit.
struct ShownProbe {
    std::uint32_t id;
    float stored;
    const char* text;
};

// The stored value a typed text gives.
struct ParseProbe {
    std::uint32_t id;
    const char* text;
    float stored;
};

struct Deliverable {
    const char* name;     // twName: the library's file name
    std::uint32_t number; // the plug-in number (state chunk id)
    std::vector<ParamRow> parameters;
    std::vector<ShownProbe> shown;
    std::vector<ParseProbe> parsed;
    // How far the output may move when a host splits a block differently or
    // sends empty blocks: 0 (bit for bit) unless the effect's per-block work
    // (renormalising an oscillator) rounds differently with the block size.
    double blockTolerance = 0.0;
    // Further checks read further fields; a new field gets a default here.
};

// Each deliverable's row, specialised for its effect class in its row file.
template <class Effect>
const Deliverable& rowOf();

// The heavy setting of a deliverable: (id, typed text) pairs from the table the
// benchmarks read too (tools/heavy/HeavySettings.cpp).
inline std::span<const kivheavy::Setting> heavyOf(const Deliverable& row) { return kivheavy::heavySetting(row.name); }

// A run of the effect class as a host's run: the rate, the sample type, the
// values the host sent with the first block (as the host sent them) and the
// input in blocks of blockFrames.
struct DirectRun {
    struct Change {
        std::uint32_t id;
        double hostValue;
    };
    std::int32_t rate = 48000;
    bool wide = false; // 64-bit samples
    std::vector<Change> changes;
    // The stored value a host value gives (each standard has its own mapping).
    std::function<float(const kiv::Parameter&, double)> toStored;
    const Buses<double>* input = nullptr;
    std::size_t blockFrames = 512;
};

struct DirectResult {
    Buses<double> output;
    std::uint32_t latency; // the last latency the effect reported, 0 if none
};

template <class T>
DirectResult runDirect(const DirectRun& run)
{
    EffectHarness<T> harness(run.rate);
    for (const DirectRun::Change& change : run.changes)
        harness.set(change.id, run.toStored(harness.parameter(change.id), change.hostValue));
    DirectResult result;
    if (run.wide)
        result.output = harness.run(*run.input, run.blockFrames);
    else
        result.output = convertBuses<double>(harness.run(convertBuses<float>(*run.input), run.blockFrames));
    result.latency = harness.host.latencies.empty() ? 0 : harness.host.latencies.back();
    return result;
}

// A row with its effect class, for the host-level suite.
struct Entry {
    const Deliverable* row;
    DirectResult (*direct)(const DirectRun&);
    std::size_t inputBuses;
    std::size_t outputBuses;
};

template <class T>
Entry entryOf()
{
    return Entry{&rowOf<T>(), &runDirect<T>, kiv::inputBusCount<T>, kiv::outputBusCount<T>};
}

} // namespace kivtest
