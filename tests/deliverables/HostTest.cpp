// Every deliverable through CLAP and through VST3 with 32- and 64-bit
// samples: what the host hears equals the effect class driven directly over
// the same input (at defaults and at the heavy setting, in blocks of several
// sizes), and the latency the host is told is the one the effect reports.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/Hosts.h"

namespace {

using namespace kivtest;

// Each case pairs one row's Entry with one Standard; activated builds the host for that standard
// from the row's name and activates it at the given rate.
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

    // The heavy setting as this host reads its texts, queued for the next block.
    std::vector<DirectRun::Change> queueHeavy(AnyHost& host) const
    {
        std::vector<DirectRun::Change> changes;
        for (const kivheavy::Setting& s : heavyOf(*entry().row)) {
            // A text the host cannot read fails the case but is skipped, so the remaining heavy
            // values are still queued and compared.
            const std::optional<double> value = host.hostValueOf(s.id, s.text);
            EXPECT_TRUE(value) << "id " << s.id << " does not read \"" << s.text << "\"";
            if (!value)
                continue;
            // The same value is set on the host and recorded, so the direct run applies exactly
            // what the host was given.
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
        // The lambda captures the host by reference and input is passed by pointer, so both must
        // outlive the direct call.
        run.toStored = [&host](const kiv::Parameter& p, double v) { return host.toStored(p, v); };
        run.input = &input;
        run.blockFrames = blockFrames;
        return entry().direct(run);
    }
};

TEST_P(Deliverables, TheHostHearsTheEffectClass)
{
    // 3000 frames divide evenly by none of 64, 441 or 1024, so every run ends on a shorter block,
    // for example 1024, 1024 and then 952.
    const Buses<double> input = noiseBuses<double>(entry().inputBuses, 3000, 11);
    Buses<double> lastHeard[2];
    for (const bool heavy : {false, true})
        for (const std::size_t blockFrames : {std::size_t{64}, std::size_t{441}, std::size_t{1024}}) {
            SCOPED_TRACE(::testing::Message() << (heavy ? "heavy setting" : "defaults") << ", blocks of "
                                              << blockFrames);
            const std::unique_ptr<AnyHost> host = activated(48000.0);
            const std::vector<DirectRun::Change> changes = heavy ? queueHeavy(*host) : std::vector<DirectRun::Change>{};
            const Buses<double> heard = host->process(input, blockFrames);
            // The direct run gets the host's rate, width, block size and queued changes;
            // firstDifference here compares bits with no tolerance.
            const DirectResult expected = direct(*host, 48000, changes, input, blockFrames);
            ASSERT_EQ(heard.size(), entry().outputBuses);
            EXPECT_EQ(firstDifference(expected.output, heard), "");
            // Indexed by the bool, so after the loops each slot holds the 1024-frame run of its
            // setting.
            lastHeard[heavy] = heard;
        }
    EXPECT_NE(lastHeard[0], lastHeard[1]) << "the heavy setting changes nothing heard";
}

TEST_P(Deliverables, TheHostIsToldTheEffectsLatency)
{
    const Buses<double> input = noiseBuses<double>(entry().inputBuses, 256, 5);
    for (const bool heavy : {false, true})
        for (const double rate : {44100.0, 96000.0}) {
            SCOPED_TRACE(::testing::Message() << (heavy ? "heavy setting" : "defaults") << ", " << rate << " Hz");
            const std::unique_ptr<AnyHost> host = activated(rate);
            const std::vector<DirectRun::Change> changes = heavy ? queueHeavy(*host) : std::vector<DirectRun::Change>{};
            // Latency is read after a processed block, not straight after activation.
            host->process(input, 256);
            const DirectResult expected = direct(*host, static_cast<std::int32_t>(rate), changes, input, 256);
            EXPECT_EQ(host->latency(), expected.latency);

            // A new rate alone gives the latency the effect reports at it.
            host->activate(48000.0);
            host->process(input, 256);
            // The changes are passed again: the expected latency assumes the host kept the heavy
            // values through reactivation at 48000 Hz.
            EXPECT_EQ(host->latency(), direct(*host, 48000, changes, input, 256).latency);
        }
}

// Every row under each of the three standards; hostCaseName names a case as the row's name, an
// underscore and the standard.
INSTANTIATE_TEST_SUITE_P(Rows, Deliverables,
                         ::testing::Combine(::testing::ValuesIn(allEntries()),
                                            ::testing::Values(Standard::Clap, Standard::Vst3, Standard::Vst3Double)),
                         hostCaseName);

} // namespace
