// The tail a deliverable reports covers what it plays once its input falls
// silent: after full-scale noise at its defaults or at its heavy setting,
// nothing above -90 dBFS comes out later than the reported tail, through
// either standard. A deliverable whose tail moves tells the host.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "kiv/EffectTraits.h"
#include "tests/hostview/Players.h"

namespace hostview {
namespace {

constexpr std::size_t blockFrames = 512;
constexpr double rate = 48000.0;
// -90 dBFS.
constexpr float audible = 3.1622776e-5f;

using Case = std::tuple<std::string, Standard, bool>;

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::get<0>(info.param) + "_" + standardName(std::get<1>(info.param)) +
        (std::get<2>(info.param) ? "_heavy" : "_defaults");
}

class Tail : public testing::TestWithParam<Case> {};

TEST_P(Tail, NothingAudibleComesOutAfterIt)
{
    const auto& [name, standard, heavy] = GetParam();
    std::unique_ptr<Player> player = play(standard, name, rate);
    Noise noise;
    const std::vector<Change> setting = heavy ? player->heavySetting() : std::vector<Change>{};
    // A second of noise: the effect's lines and filters are full.
    for (std::size_t block = 0; block * blockFrames < static_cast<std::size_t>(rate); ++block)
        player->process(noise.next(player->inputBuses(), blockFrames), block == 0 ? setting : std::vector<Change>{});

    const std::uint32_t tail = player->tail();
    if (tail == kiv::infiniteTail)
        GTEST_SKIP() << name << " reports an infinite tail here";
    // The tail and at least as long again, or a second.
    const std::size_t end = tail + std::max<std::size_t>(tail, static_cast<std::size_t>(rate));
    const Buses quiet = silence(player->inputBuses(), blockFrames);
    for (std::size_t start = 0; start < end; start += blockFrames) {
        const Buses out = player->process(quiet);
        for (std::size_t bus = 0; bus < out.size(); ++bus)
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < blockFrames; ++i)
                    if (start + i >= tail && !(std::fabs(out[bus][c][i]) <= audible))
                        FAIL() << "output bus " << bus << " channel " << c << " plays " << out[bus][c][i]
                               << " at frame " << start + i << " of the silence, beyond the tail of " << tail;
    }
}

// The host hears of a new tail: a CLAP host whenever the reported value
// changes, a VST3 host (through a restart, which also announces latency)
// when it grows beyond the value the host read, and neither while the
// settings stay. Here the tail moves to the heavy setting's and back.
class TailNotice : public testing::TestWithParam<std::tuple<std::string, Standard>> {};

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

    for (const std::vector<Change>* setting : settings) {
        SCOPED_TRACE(setting == &heavy ? "to the heavy setting" : "back to the defaults");
        const std::uint32_t before = player->tail();
        const std::uint32_t latencyBefore = player->latency();
        const int noticesBefore = player->tailNotices();
        player->process(noise.next(player->inputBuses(), blockFrames), *setting);
        for (int block = 0; block < 3; ++block)
            player->process(noise.next(player->inputBuses(), blockFrames));
        const int notices = player->tailNotices() - noticesBefore;
        const std::uint32_t after = player->tail();
        const bool latencyMoved = player->latency() != latencyBefore;
        if (standard == Standard::Clap) {
            EXPECT_EQ(notices, after != before ? 1 : 0) << "tail " << before << " -> " << after;
        } else if (after > before) {
            EXPECT_GE(notices, latencyMoved ? 2 : 1) << "tail " << before << " -> " << after;
        } else {
            EXPECT_EQ(notices > 0, latencyMoved) << "tail " << before << " -> " << after;
        }
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const std::string& name : deliverables())
        for (const Standard standard : {Standard::Clap, Standard::Vst3})
            for (const bool heavy : {false, true})
                all.emplace_back(name, standard, heavy);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Tail, testing::ValuesIn(cases()), caseName);

std::vector<std::tuple<std::string, Standard>> noticeCases()
{
    std::vector<std::tuple<std::string, Standard>> all;
    for (const std::string& name : deliverables())
        for (const Standard standard : {Standard::Clap, Standard::Vst3})
            all.emplace_back(name, standard);
    return all;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, TailNotice, testing::ValuesIn(noticeCases()),
                         [](const testing::TestParamInfo<std::tuple<std::string, Standard>>& info) {
                             return std::get<0>(info.param) + "_" + standardName(std::get<1>(info.param));
                         });

} // namespace
} // namespace hostview
