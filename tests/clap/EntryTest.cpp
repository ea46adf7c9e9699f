// The entry, the factory, the descriptor and instance creation, through each
// built test library.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins.h"
#include "kiv/clap/LaterItems.h"
#include "tests/testeffect/TestEffect.h"

namespace kivtest {
namespace {

// One built test library: its file path, the PluginInfo it was built from, and whether it should
// offer the gain-adjustment-metering extension.
struct Library {
    std::string path;
    const kiv::PluginInfo& info;
    bool metering;
};

// Of the three libraries, only kivMetered expects metering. Each test below runs once per entry.
const Library libraries[] = {
    {clapPath("kivTestEffect"), TestEffect::info, false},
    {clapPath("kivMetered"), TestEffect::meteredInfo, true},
    {clapPath("kivMultiBus"), TestEffect::multiBusInfo, false},
};

// Lets GoogleTest print a parameter by its plug-in name instead of dumping the struct's bytes.
void PrintTo(const Library& library, std::ostream* out) { *out << library.info.name; }

// Collects the descriptor's feature strings up to the terminating null pointer, so that they can
// be compared as a vector.
std::vector<std::string> features(const clap_plugin_descriptor& d)
{
    std::vector<std::string> result;
    for (const char* const* f = d.features; *f != nullptr; ++f)
        result.emplace_back(*f);
    return result;
}

class EntryTest : public ::testing::TestWithParam<Library> {};

TEST_P(EntryTest, EntryAndFactory)
{
    ClapHost host;
    ASSERT_TRUE(host.load(GetParam().path));
    const clap_plugin_entry& entry = *host.entry();
    // The entry must report CLAP version 1.2.3. init must accept any path, and deinit is called to
    // pair it.
    EXPECT_EQ(entry.clap_version.major, 1u);
    EXPECT_EQ(entry.clap_version.minor, 2u);
    EXPECT_EQ(entry.clap_version.revision, 3u);
    EXPECT_TRUE(entry.init("/any/path"));
    entry.deinit();

    // Only the exact plug-in-factory id returns the factory. The checks below return null for a
    // longer id, a shorter id, an empty id, another factory id and a null pointer.
    EXPECT_EQ(entry.get_factory("clap.plugin-factory"), host.factory());
    for (const char* other : {"clap.plugin-factory.x", "clap.plugin-factor", "", "clap.preset-discovery-factory/2"})
        EXPECT_EQ(entry.get_factory(other), nullptr) << other;
    EXPECT_EQ(entry.get_factory(nullptr), nullptr);
    // Each library holds exactly one plug-in.
    EXPECT_EQ(host.factory()->get_plugin_count(host.factory()), 1u);
}

TEST_P(EntryTest, Descriptor)
{
    ClapHost host;
    ASSERT_TRUE(host.load(GetParam().path));
    // The descriptor must carry the same CLAP version as the entry, the library's own id and name,
    // the fixed vendor and version, and empty manual, support and description strings.
    const clap_plugin_descriptor& d = *host.descriptor();
    EXPECT_EQ(d.clap_version.major, 1u);
    EXPECT_EQ(d.clap_version.minor, 2u);
    EXPECT_EQ(d.clap_version.revision, 3u);
    EXPECT_STREQ(d.id, GetParam().info.clapId);
    EXPECT_STREQ(d.name, GetParam().info.name);
    EXPECT_STREQ(d.vendor, "Trellwick Engineering");
    EXPECT_STREQ(d.url, kiv::vendorUrl);
    EXPECT_STREQ(d.manual_url, "");
    EXPECT_STREQ(d.support_url, "");
    EXPECT_STREQ(d.version, "0.9.1");
    EXPECT_STREQ(d.description, "");
    // Exactly two features, in this order.
    EXPECT_EQ(features(d), (std::vector<std::string>{"audio-effect", "stereo"}));
}

TEST_P(EntryTest, CreatesOnlyItsOwnId)
{
    ClapHost host;
    ASSERT_TRUE(host.load(GetParam().path));
    const std::string id = GetParam().info.clapId;
    // Ids that differ by an added or dropped last character, an unrelated id and the empty id must
    // all fail to create an instance.
    for (const std::string& other : {id + "X", id.substr(0, id.size() - 1), std::string("twReverb"), std::string()})
        EXPECT_EQ(host.factory()->create_plugin(host.factory(), nullptr, other.c_str()), nullptr) << other;
    EXPECT_EQ(host.factory()->create_plugin(host.factory(), nullptr, nullptr), nullptr);
    ASSERT_TRUE(host.create(id.c_str()));
    // The instance points at the same descriptor object that the factory hands out.
    EXPECT_EQ(host.plugin()->desc, host.descriptor());
}

TEST_P(EntryTest, Extensions)
{
    ClapHost host;
    ASSERT_TRUE(host.load(GetParam().path));
    ASSERT_TRUE(host.create());
    // These four extensions are offered by every library. Near-miss ids, empty ids and null ids
    // get null.
    for (const char* id : {"clap.audio-ports", "clap.latency", "clap.params", "clap.state"})
        EXPECT_NE(host.extension(id), nullptr) << id;
    for (const char* id : {"clap.gui", "clap.note-ports", "clap.params.x", "clap.stat", ""})
        EXPECT_EQ(host.extension(id), nullptr) << id;
    EXPECT_EQ(host.extension(nullptr), nullptr);
    // Metering is offered exactly when the library's table entry says so.
    EXPECT_EQ(host.extension(CLAP_EXT_GAIN_ADJUSTMENT_METERING) != nullptr, GetParam().metering);
}

INSTANTIATE_TEST_SUITE_P(Libraries, EntryTest, ::testing::ValuesIn(libraries),
                         [](const auto& info) { return std::string(info.param.info.name); });

TEST(Lifecycle, InitLooksUpStateLatencyAndParamsInOrder)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    EXPECT_EQ(host.calls.extensionQueries, (std::vector<std::string>{"clap.state", "clap.latency", "clap.params"}));
}

TEST(Lifecycle, RunsWithoutAHost)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create(nullptr, /*passHost=*/false));
    EXPECT_TRUE(host.calls.extensionQueries.empty());
    ASSERT_TRUE(host.activate(48000.0));
    EventList events;
    events.paramValue(id::latency, 256.0); // would request a restart
    EXPECT_EQ(host.processBlock(32, events).status, CLAP_PROCESS_CONTINUE);
    host.deactivate();
    ASSERT_TRUE(host.activate(48000.0));
    EXPECT_EQ(host.latency(), 0u);
    EXPECT_EQ(host.calls.requestRestart, 0);
}

TEST(Lifecycle, InstancesShareNothing)
{
    ClapHost a, b;
    ASSERT_TRUE(a.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(b.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(a.create());
    ASSERT_TRUE(b.create());
    ASSERT_TRUE(a.activate());
    ASSERT_TRUE(b.activate());
    EventList events;
    events.paramValue(id::gain, -12.0);
    a.processBlock(16, events);
    EXPECT_EQ(a.paramValue(id::gain), -12.0);
    EXPECT_EQ(b.paramValue(id::gain), 0.0);
}

TEST(Lifecycle, StopAndStartAgain)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    // Three rounds at 44100, 44101 and 44102 Hz, with a reset between the block and deactivate.
    // Each round must activate and process again.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(host.activate(44100.0 + round));
        EXPECT_EQ(host.processBlock(16).status, CLAP_PROCESS_CONTINUE);
        host.plugin()->reset(host.plugin());
        host.deactivate();
    }
}

} // namespace
} // namespace kivtest
