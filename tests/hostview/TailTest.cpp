// The tail a deliverable reports follows what it plays once its input falls
// silent, at every sample rate: after a second of full-scale noise nothing
// above -90 dBFS comes out later than the reported tail, and the tail is at
// most about twice the time the output took to fall below that floor (plus a
// block); a finite tail is below an hour, and an infinite one is reported
// only where the output keeps going. Every deliverable, through both
// standards, at its defaults and its heavy setting, plus settings that
// once went wrong. A deliverable whose tail moves tells a CLAP host, now and
// then while a setting keeps moving.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kiv/EffectTraits.h"
#include "kiv/Tail.h"
#include "tests/hostview/Players.h"
#include "tests/hostview/TailRun.h"

namespace hostview {
namespace {

constexpr double rate = 48000.0;
constexpr std::size_t blockFrames = tailBlockFrames;

enum class Expect { Either, Finite, Infinite };

struct Row {
    std::string name;
    Standard standard;
    int rate;
    bool heavy;
    std::string label; // names the extra settings
    std::vector<TypedSetting> settings;
    Expect expect = Expect::Either;
};

std::string rowName(const Row& r)
{
    std::ostringstream name;
    name << r.name << '_' << standardName(r.standard) << '_' << (r.heavy ? "heavy" : "defaults");
    if (!r.label.empty())
        name << '_' << r.label;
    name << '_' << r.rate;
    return name.str();
}

void PrintTo(const Row& row, std::ostream* out) { *out << rowName(row); }

// Settings whose tail is still longer than twice what plays, checked from
// below only. twDelay's heavy setting: the bound holds for echoes that keep
// their level through the cut filters, while the 100 % modulation sweeps
// them out of the filters' band within a few passes. twTwinsweep's heavy
// setting above 48 kHz: the ring is bounded for states 24 dB above full
// scale, and comes out about 2.1 times what plays.
bool boundedFromBelowOnly(const Row& row)
{
    if (!row.heavy || !row.label.empty())
        return false;
    return row.name == "twDelay" || (row.name == "twTwinsweep" && row.rate > 48000);
}

class Tail : public testing::TestWithParam<Row> {};

TEST_P(Tail, FollowsWhatPlays)
{
    const Row& row = GetParam();
    const double rowRate = row.rate;
    // An infinite tail is followed for three seconds; the loop must still
    // play in the last of them.
    const auto second = static_cast<std::size_t>(rowRate);
    const TailRun run = runTail(row.standard, row.name, rowRate, row.heavy, row.settings, 3 * second);
    const bool infinite = run.reported == kiv::infiniteTail;
    RecordProperty("reported", std::to_string(run.reported));
    RecordProperty("audible", std::to_string(run.audibleFor));
    if (row.expect != Expect::Either) {
        EXPECT_EQ(infinite, row.expect == Expect::Infinite) << "reported " << run.reported;
    }
    if (infinite) {
        EXPECT_GT(run.audibleFor, run.played - second)
            << "reports an infinite tail, yet plays nothing above -90 dBFS after frame " << run.audibleFor;
        return;
    }
    EXPECT_EQ(run.beyond, run.played) << "output bus " << run.beyondBus << " plays " << run.beyondLevel
                                      << " at frame " << run.beyond << " of the silence, beyond the tail of "
                                      << run.reported;
    if (!boundedFromBelowOnly(row)) {
        EXPECT_LE(run.reported, 2 * run.audibleFor + blockFrames)
            << "the output fell below -90 dBFS after " << run.audibleFor << " frames";
    }
    EXPECT_LT(run.reported, 3600 * second);
}

// The host hears of a new tail: a CLAP host once whenever the reported
// value changes, within kiv::tailCheckFrames frames, and never while the
// settings stay. VST3 has no notice for a tail: its host asks getTailSamples
// (FollowsWhatPlays checks the answer), and the component is restarted
// for a latency change alone (a restart makes the host deactivate the
// plug-in, which clears what it holds mid-playback). Here the tail moves to
// the heavy setting's and back.
class TailNotice : public testing::TestWithParam<DeliverableCase> {};

TEST_P(TailNotice, TheHostHearsOfANewOne)
{
    const auto& [name, standard] = GetParam();
    std::unique_ptr<Player> player = play(standard, name, rate);
    Noise noise;
    const std::vector<Change> heavy = player->heavySetting();
    std::vector<Change> defaults; // the heavy setting's parameters as they are now
    for (const Change& c : heavy)
        defaults.push_back({c.id, player->value(c.id)});
    const std::vector<Change>* const settings[] = {&heavy, &defaults};
    for (int block = 0; block < 2; ++block)
        player->process(noise.next(player->inputBuses(), blockFrames));
    const std::size_t settleBlocks = (kiv::tailCheckFrames + blockFrames - 1) / blockFrames + 1;

    for (const std::vector<Change>* setting : settings) {
        SCOPED_TRACE(setting == &heavy ? "to the heavy setting" : "back to the defaults");
        const std::uint32_t before = player->tail();
        const std::uint32_t latencyBefore = player->latency();
        const int noticesBefore = player->tailNotices();
        player->process(noise.next(player->inputBuses(), blockFrames), *setting);
        for (std::size_t block = 0; block < settleBlocks; ++block)
            player->process(noise.next(player->inputBuses(), blockFrames));
        const int notices = player->tailNotices() - noticesBefore;
        const std::uint32_t after = player->tail();
        if (standard == Standard::Clap) {
            EXPECT_EQ(notices, after != before ? 1 : 0) << "tail " << before << " -> " << after;
        } else {
            const bool latencyMoved = player->latency() != latencyBefore;
            EXPECT_EQ(notices, latencyMoved ? 1 : 0) << "restarts for the tail " << before << " -> " << after;
        }
    }
}

// A CLAP host that moves every automatable parameter in every block hears of
// the tail at most once per kiv::tailCheckFrames frames, and of the last one
// once the settings stop.
class TailUnderAutomation : public testing::TestWithParam<std::string> {};

TEST_P(TailUnderAutomation, NoticesAreSpacedAndTheLastOneFollows)
{
    constexpr std::size_t frames = 64;
    constexpr std::size_t blocks = 750; // a second
    std::unique_ptr<Player> player = play(Standard::Clap, GetParam(), rate);
    const std::vector<RangedParameter> ranged = player->ranged();
    Noise noise;
    const std::uint32_t before = player->tail();
    const int noticesBefore = player->tailNotices();
    for (std::size_t block = 0; block < blocks; ++block) {
        // Every parameter from its bottom to its top and back, twice a second.
        const double phase = std::fmod(4.0 * static_cast<double>(block) / blocks, 2.0);
        const double x = phase < 1.0 ? phase : 2.0 - phase;
        std::vector<Change> automation;
        for (const RangedParameter& p : ranged)
            automation.push_back({p.id, p.min + x * (p.max - p.min)});
        player->process(noise.next(player->inputBuses(), frames), automation);
    }
    const int moving = player->tailNotices() - noticesBefore;
    EXPECT_LE(static_cast<std::size_t>(moving), blocks * frames / kiv::tailCheckFrames + 1);

    // Held: at most one more notice, after which the host holds the tail
    // that plays, and none after it. (Asking for the tail here would tell it.)
    for (std::size_t block = 0; block < 2 * kiv::tailCheckFrames / frames; ++block)
        player->process(noise.next(player->inputBuses(), frames));
    const int settled = player->tailNotices() - noticesBefore;
    EXPECT_LE(settled - moving, 1);
    const std::uint32_t held = player->tail();
    if (held != before) {
        EXPECT_GE(player->tailOnLastNotice().value_or(0), held)
            << "tail " << before << " -> " << held << " not told once the settings stopped";
    }
    for (std::size_t block = 0; block < 2 * kiv::tailCheckFrames / frames; ++block)
        player->process(noise.next(player->inputBuses(), frames));
    EXPECT_EQ(player->tailNotices() - noticesBefore, settled);
}

std::vector<Row> rows()
{
    constexpr int rates[] = {22050, 32000, 44100, 48000, 96000, 192000};
    std::vector<Row> all;
    for (const Standard standard : {Standard::Clap, Standard::Vst3}) {
        for (const std::string& name : deliverables())
            for (const bool heavy : {false, true})
                for (const int r : rates)
                    all.push_back({name, standard, r, heavy, "", {}});

        // twStaticut (Type 0, Order 1, Cutoff 2, Edge 3): every design at the
        // lowest cutoff, where the poles are slowest.
        for (const int r : {22050, 96000})
            for (const char* type : {"0", "1"})
                for (const char* order : {"0", "1", "2"})
                    for (const char* edge : {"0", "1"}) {
                        if (order[0] == '0' && edge[0] == '1')
                            continue; // no edge at 6 dB
                        const std::string label = std::string("t") + type + "_20Hz_o" + order + "_e" + edge;
                        all.push_back({"twStaticut", standard, r, false, label,
                                       {{0, type}, {2, "20"}, {1, order}, {3, edge}}});
                    }
        // twBandcleave (Split 1 id 0, Split 2 id 1, Order 2) split low and
        // high, where the bands hold the least and the most of the noise.
        for (const int r : {22050, 192000})
            for (const char* order : {"0", "1"}) {
                all.push_back({"twBandcleave", standard, r, false, std::string("split20_o") + order,
                               {{0, "20"}, {1, "20000"}, {2, order}}});
                all.push_back({"twBandcleave", standard, r, false, std::string("split8k_o") + order,
                               {{0, "8000"}, {1, "10000"}, {2, order}}});
            }
        // A high-pass at or just below half the rate.
        for (const int r : {22050, 32000})
            for (const char* order : {"0", "1", "2"})
                for (const char* edge : {"0", "1"}) {
                    if (order[0] == '0' && edge[0] == '1')
                        continue; // no edge at 6 dB
                    const std::string label = std::string("hp20k_o") + order + "_e" + edge;
                    all.push_back({"twStaticut", standard, r, false, label,
                                   {{0, "1"}, {2, "20000"}, {1, order}, {3, edge}}});
                }
        for (const auto& [r, cutoff] : {std::pair{32000, "16000"}, std::pair{32000, "15000"},
                                        std::pair{22050, "11000"}, std::pair{44100, "20000"}})
            for (const char* order : {"0", "2"})
                all.push_back({"twStaticut", standard, r, false, std::string("hp") + cutoff + "_o" + order,
                               {{0, "1"}, {2, cutoff}, {1, order}, {3, "1"}}});

        // twDelay (Feedback 5, Character 19): echoes that decay in Clean and
        // in Tape at 90 %, where the saturation lifts the loop to 0.945 a
        // pass; from about 95.3 % (96.4 % is the middle of a host's slider at
        // 90 %) the Tape loop sustains itself. Tape hiss without feedback is
        // no tail.
        for (const int r : {22050, 48000, 192000})
            all.push_back({"twDelay", standard, r, false, "clean50", {{5, "50"}}, Expect::Finite});
        all.push_back({"twDelay", standard, 48000, false, "tape90", {{19, "1"}, {5, "90"}}, Expect::Finite});
        all.push_back({"twDelay", standard, 48000, false, "tape96", {{19, "1"}, {5, "96.4"}}, Expect::Infinite});
        all.push_back({"twDelay", standard, 48000, false, "tape0", {{19, "1"}, {5, "0"}}, Expect::Finite});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Tail, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) { return rowName(info.param); });

INSTANTIATE_TEST_SUITE_P(Deliverables, TailNotice, testing::ValuesIn(deliverableCases()),
                         [](const testing::TestParamInfo<DeliverableCase>& info) { return caseName(info.param); });

INSTANTIATE_TEST_SUITE_P(Deliverables, TailUnderAutomation, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace hostview
