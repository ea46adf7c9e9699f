// Every deliverable's state through both standards: the same values give the
// same bytes, which carry the plug-in number; a state loads back through
// either standard; a chunk of another plug-in is refused and changes nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/Hosts.h"

namespace {

using namespace kivtest;
using Bytes = std::vector<std::uint8_t>;

class State : public ::testing::TestWithParam<Entry> {
protected:
    const Deliverable& row() const { return *GetParam().row; }

    // Both standards' builds of the same deliverable, loaded side by side so that their states can
    // be compared and exchanged.
    struct Pair {
        ClapDriver clap;
        Vst3Driver<float> vst3;
    };
    std::unique_ptr<Pair> fresh() const
    {
        // Each call loads new instances, so every pair starts at the defaults.
        return std::unique_ptr<Pair>(new Pair{ClapDriver(clapPath(row().name)), Vst3Driver<float>(vst3Path(row().name))});
    }

    // The heavy setting in both: VST3 reads the text into a normalised value,
    // CLAP gets the stored value that maps to, (max - min) * normalised + min
    // in single precision.
    void setHeavy(Pair& both) const
    {
        EventList events;
        for (const kivheavy::Setting& s : heavyOf(row())) {
            // VST3 parses the typed text and sets it. The same normalised value is then mapped for
            // CLAP. For example, Clipper Gain (-12..24) at 0.5 gives 36 * 0.5 - 12 = 6.
            const std::optional<double> normalized = both.vst3.plugin->valueOf(s.id, s.text);
            ASSERT_TRUE(normalized) << s.text;
            ASSERT_EQ(both.vst3.plugin->setNormalized(s.id, *normalized), Steinberg::kResultOk);
            const std::optional<clap_param_info> info = both.clap.host.paramInfoById(s.id);
            ASSERT_TRUE(info) << s.id;
            const auto min = static_cast<float>(info->min_value);
            const auto max = static_cast<float>(info->max_value);
            // The clamp keeps single-precision rounding from stepping past either end of the
            // range.
            events.paramValue(s.id, std::clamp((max - min) * static_cast<float>(*normalized) + min, min, max));
        }
        // All CLAP changes go to the host in one event list after every text has been parsed.
        both.clap.host.flush(events);
    }

    static Bytes save(Pair& both, bool vst3)
    {
        // A failed save records a failure but returns empty bytes, so the comparisons that follow
        // fail too, instead of the test stopping.
        const std::optional<Bytes> bytes = vst3 ? both.vst3.plugin->saveState() : both.clap.host.saveState();
        EXPECT_TRUE(bytes);
        return bytes.value_or(Bytes{});
    }
};

TEST_P(State, BothStandardsSaveTheSameBytesWithThePluginNumber)
{
    for (const bool heavy : {false, true}) {
        SCOPED_TRACE(heavy ? "heavy setting" : "defaults");
        const std::unique_ptr<Pair> both = fresh();
        if (heavy)
            setHeavy(*both);
        const Bytes clap = save(*both, false);
        EXPECT_EQ(clap, save(*both, true));
        // The plug-in number sits as eight bytes after four leading bytes, so a state shorter than
        // 12 bytes cannot carry it.
        ASSERT_GE(clap.size(), 12u);
        std::uint64_t id = 0;
        // Little-endian read. For example, bytes 09 fa 93 b4 followed by four zeros give
        // 0xb493fa09, which is Bandcleave's number.
        for (int i = 0; i < 8; ++i)
            id |= static_cast<std::uint64_t>(clap[4 + i]) << (8 * i);
        EXPECT_EQ(id, row().number);
    }
}

TEST_P(State, AStateLoadsBackThroughEitherStandard)
{
    const std::unique_ptr<Pair> source = fresh();
    setHeavy(*source);
    const Bytes saved = save(*source, false);
    // If the heavy state equalled the defaults, loading it into a fresh pair would prove nothing.
    ASSERT_NE(saved, save(*fresh(), false)) << "the heavy setting changes nothing";

    for (const bool fromVst3 : {false, true}) {
        const Bytes bytes = save(*source, fromVst3);
        const std::unique_ptr<Pair> target = fresh();
        // The same bytes go into both standards of one fresh pair. Each standard must then save
        // exactly the source's bytes.
        EXPECT_TRUE(target->clap.host.loadState(bytes));
        EXPECT_EQ(target->vst3.plugin->loadState(bytes), Steinberg::kResultOk);
        EXPECT_EQ(save(*target, false), saved) << (fromVst3 ? "VST3" : "CLAP") << " state loaded through CLAP";
        EXPECT_EQ(save(*target, true), saved) << (fromVst3 ? "VST3" : "CLAP") << " state loaded through VST3";
        // The CLAP host's live values must follow the loaded state, not only the saved bytes.
        for (const ParamRow& p : row().parameters)
            EXPECT_EQ(target->clap.host.paramValue(p.id), source->clap.host.paramValue(p.id)) << p.name;
    }
}

TEST_P(State, AnotherPluginsChunkIsRefused)
{
    const std::unique_ptr<Pair> source = fresh();
    setHeavy(*source);
    Bytes foreign = save(*source, false);
    ASSERT_GE(foreign.size(), 12u);
    // Flipping the lowest bit names another plug-in number. For example, Bandcleave's 0x09 becomes
    // 0x08.
    foreign[4] ^= 0x01; // the plug-in number, lowest byte

    const std::unique_ptr<Pair> target = fresh();
    // Taken before loading, so a refused chunk must leave both standards' saved state exactly as
    // it was.
    const Bytes before = save(*target, false);
    EXPECT_FALSE(target->clap.host.loadState(foreign));
    EXPECT_NE(target->vst3.plugin->loadState(foreign), Steinberg::kResultOk);
    EXPECT_EQ(save(*target, false), before);
    EXPECT_EQ(save(*target, true), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, State, ::testing::ValuesIn(allEntries()), entryName);

} // namespace
