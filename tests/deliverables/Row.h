#pragma once
// What the shared suites know of one deliverable: its row (see Rows.h for how
// to add one) and the effect class behind it.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "kiv/Chunk.h"
#include "kiv/EffectTraits.h"
#include "kiv/Parameter.h"
#include "kiv/State.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/EffectHost.h"
#include "tests/support/ParameterTable.h"
#include "tools/heavy/HeavySettings.h"

namespace kivtest {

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

// Values as typed text, (id, text) pairs: a setting besides the defaults.
using Setting = std::vector<kivheavy::Setting>;

struct Deliverable {
    const char* name;     // twName: the library's file name and both standards' plug-in name
    const char* clapId;   // the CLAP descriptor's id
    std::uint32_t number; // the plug-in number (state chunk id)
    std::vector<ParamRow> parameters;
    std::vector<ShownProbe> shown;
    std::vector<ParseProbe> parsed;
    // Further settings that the block-split checks and the host-against-class
    // checks run at, besides the defaults and the heavy setting.
    std::vector<Setting> settings{};
    // How far the output may move when a host splits a block differently or
    // sends empty blocks: 0 (bit for bit) unless the effect's per-block work
    // (renormalising an oscillator) rounds differently with the block size.
    double blockTolerance = 0.0;
    // Further checks read further fields; a new field gets a default here.
};

// The bytes of a state chunk as the effect class writes them.
struct ChunkBytes final : kiv::OutputStream {
    std::vector<std::uint8_t> bytes;
    void write(const void* buffer, std::uint32_t size) override
    {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
    }
};

// Each deliverable's row, specialised for its effect class in its row file.
template <class Effect>
const Deliverable& rowOf();

// The heavy setting of a deliverable: (id, typed text) pairs from the table the
// benchmarks read too (tools/heavy/HeavySettings.cpp).
inline std::span<const kivheavy::Setting> heavyOf(const Deliverable& row) { return kivheavy::heavySetting(row.name); }

// Every setting the shared checks run at besides the defaults: the heavy one
// first, then the row's further settings.
inline std::vector<Setting> settingsOf(const Deliverable& row)
{
    std::vector<Setting> all{Setting(heavyOf(row).begin(), heavyOf(row).end())};
    all.insert(all.end(), row.settings.begin(), row.settings.end());
    return all;
}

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

// The state chunk the effect class writes with these stored values (id,
// value), every other parameter at its initial value.
struct StoredValue {
    std::uint32_t id;
    float stored;
};

template <class T>
std::vector<std::uint8_t> chunkOf(const std::vector<StoredValue>& values)
{
    EffectHost host;
    T effect(host);
    for (const StoredValue& v : values)
        for (kiv::Parameter* p : effect.params)
            if (p->id == v.id)
                p->store(v.stored);
    ChunkBytes out;
    kiv::saveState(effect, out, rowOf<T>().number);
    return out.bytes;
}

// A row with its effect class, for the host-level suite.
struct Entry {
    const Deliverable* row;
    DirectResult (*direct)(const DirectRun&);
    std::span<const char* const> inputBusNames;
    std::span<const char* const> outputBusNames;
    std::size_t inputBuses;
    std::size_t outputBuses;
    bool meters; // offers a gain-reduction measurement
    std::vector<std::uint8_t> (*chunk)(const std::vector<StoredValue>&);
};

template <class T>
Entry entryOf()
{
    return Entry{&rowOf<T>(),
                 &runDirect<T>,
                 kiv::inputBusNames<T>(),
                 kiv::outputBusNames<T>(),
                 kiv::inputBusCount<T>,
                 kiv::outputBusCount<T>,
                 kiv::OffersGainReduction<T>,
                 &chunkOf<T>};
}

} // namespace kivtest
