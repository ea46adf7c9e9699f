// Every deliverable through CLAP and through VST3 with 32- and 64-bit
// samples: what the host hears equals the effect class driven directly over
// the same input (at defaults, at the heavy setting and at the row's further
// settings, in blocks of several sizes), and the latency the host is told is
// the one the effect reports.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/Hosts.h"

namespace {

using namespace kivtest;

class Deliverables : public ::testing::TestWithParam<HostCase> {
protected:
    const Entry& entry() const { return std::get<0>(GetParam()); }
    Standard standard() const { return std::get<1>(GetParam()); }

    std::unique_ptr<AnyHost> activated(double rate) const
    {
        std::unique_ptr<AnyHost> host = makeHost(standard(), entry().row->name);
        host->activate(rate);
        return host;
    }

    // Defaults (none), the heavy setting, then the row's further settings.
    std::vector<Setting> settings() const
    {
        std::vector<Setting> all{Setting{}};
        for (Setting& s : settingsOf(*entry().row))
            all.push_back(std::move(s));
        return all;
    }
    static std::string label(std::size_t setting)
    {
        return setting == 0 ? "defaults" : setting == 1 ? "heavy setting" : "setting " + std::to_string(setting);
    }

    // A setting as this host reads its texts, queued for the next block.
    std::vector<DirectRun::Change> queue(AnyHost& host, const Setting& setting) const
    {
        std::vector<DirectRun::Change> changes;
        for (const kivheavy::Setting& s : setting) {
            const std::optional<double> value = host.hostValueOf(s.id, s.text);
            EXPECT_TRUE(value) << "id " << s.id << " does not read \"" << s.text << "\"";
            if (!value)
                continue;
            host.setHostValue(s.id, *value);
            changes.push_back({s.id, *value});
        }
        return changes;
    }

    DirectResult direct(const AnyHost& host, std::int32_t rate, std::vector<DirectRun::Change> changes,
                        const Buses<double>& input, std::size_t blockFrames) const
    {
        DirectRun run;
        run.rate = rate;
        run.wide = host.wide();
        run.changes = std::move(changes);
        run.toStored = [&host](const kiv::Parameter& p, double v) { return host.toStored(p, v); };
        run.input = &input;
        run.blockFrames = blockFrames;
        return entry().direct(run);
    }
};

TEST_P(Deliverables, TheHostHearsTheEffectClass)
{
    const Buses<double> input = noiseBuses<double>(entry().inputBuses, 3000, 11);
    const std::vector<Setting> all = settings();
    std::vector<Buses<double>> lastHeard(all.size());
    for (std::size_t setting = 0; setting < all.size(); ++setting)
        for (const std::size_t blockFrames : {std::size_t{64}, std::size_t{441}, std::size_t{1024}}) {
            SCOPED_TRACE(::testing::Message() << label(setting) << ", blocks of " << blockFrames);
            const std::unique_ptr<AnyHost> host = activated(48000.0);
            const std::vector<DirectRun::Change> changes = queue(*host, all[setting]);
            const Buses<double> heard = host->process(input, blockFrames);
            const DirectResult expected = direct(*host, 48000, changes, input, blockFrames);
            ASSERT_EQ(heard.size(), entry().outputBuses);
            EXPECT_EQ(firstDifference(expected.output, heard), "");
            lastHeard[setting] = heard;
        }
    EXPECT_NE(lastHeard[0], lastHeard[1]) << "the heavy setting changes nothing heard";
}

TEST_P(Deliverables, TheHostIsToldTheEffectsLatency)
{
    const Buses<double> input = noiseBuses<double>(entry().inputBuses, 256, 5);
    const std::vector<Setting> all = settings();
    for (std::size_t setting = 0; setting < all.size(); ++setting)
        for (const double rate : {44100.0, 96000.0}) {
            SCOPED_TRACE(::testing::Message() << label(setting) << ", " << rate << " Hz");
            const std::unique_ptr<AnyHost> host = activated(rate);
            const std::vector<DirectRun::Change> changes = queue(*host, all[setting]);
            host->process(input, 256);
            const DirectResult expected = direct(*host, static_cast<std::int32_t>(rate), changes, input, 256);
            EXPECT_EQ(host->latency(), expected.latency);

            // A new rate alone gives the latency the effect reports at it.
            host->activate(48000.0);
            host->process(input, 256);
            EXPECT_EQ(host->latency(), direct(*host, 48000, changes, input, 256).latency);
        }
}

INSTANTIATE_TEST_SUITE_P(Rows, Deliverables,
                         ::testing::Combine(::testing::ValuesIn(allEntries()),
                                            ::testing::Values(Standard::Clap, Standard::Vst3, Standard::Vst3Double)),
                         hostCaseName);

} // namespace
