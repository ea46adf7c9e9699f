// Automation of list and switch parameters reaches the effect in the block it
// arrives in, through either standard: a block carrying an entry as
// automation, and the blocks after it, play exactly as the same blocks after
// a host's own control set that entry just before them. Changes that are
// heard (some effects take an entry up at their next window or cycle) show
// that the entry got there, and every deliverable with lists has some at its
// heavy setting. Several values of one parameter in a block play as the last.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "tests/hostview/Players.h"

namespace hostview {
namespace {

constexpr std::size_t blockFrames = 256;
// A quarter second after the change.
constexpr int blocksAfter = 48;

using Case = DeliverableCase;

class ListAutomation : public testing::TestWithParam<Case> {};

// Blocks of noise at the heavy setting up to the block of the change.
void leadIn(Player& player, Noise& noise)
{
    const std::vector<Change> setting = player.heavySetting();
    for (int block = 0; block < 4; ++block)
        player.process(noise.next(player.inputBuses(), blockFrames), block == 0 ? setting : std::vector<Change>{});
}

TEST_P(ListAutomation, AppliesAtTheBlockItArrivesIn)
{
    const auto& [name, standard] = GetParam();
    std::unique_ptr<Player> probe = play(standard, name);
    Noise noise;
    leadIn(*probe, noise);
    const std::vector<ListParameter> lists = probe->lists();
    if (lists.empty())
        GTEST_SKIP() << name << " has no list parameters";
    int heard = 0;
    for (const ListParameter& list : lists) {
        // The first and the last entry other than the one at the heavy setting.
        const double now = probe->value(list.id);
        std::vector<double> entries;
        for (const double entry : list.entries)
            if (entry != now)
                entries.push_back(entry);
        for (const double entry : {entries.front(), entries.back()}) {
            SCOPED_TRACE(list.name + " to " + std::to_string(entry));
            const std::vector<Change> change{{list.id, entry}};
            std::unique_ptr<Player> automated = play(standard, name);
            std::unique_ptr<Player> edited = play(standard, name);
            std::unique_ptr<Player> unchanged = play(standard, name);
            Noise a, b, c;
            leadIn(*automated, a);
            leadIn(*edited, b);
            leadIn(*unchanged, c);
            edited->edit(change);
            bool differs = false;
            for (int block = 0; block < blocksAfter; ++block) {
                const Buses viaAutomation =
                    automated->process(a.next(automated->inputBuses(), blockFrames),
                                       block == 0 ? change : std::vector<Change>{});
                const Buses viaEdit = edited->process(b.next(edited->inputBuses(), blockFrames));
                const Buses without = unchanged->process(c.next(unchanged->inputBuses(), blockFrames));
                ASSERT_TRUE(sameBits(viaAutomation, viaEdit)) << "block " << block << " after the change";
                differs = differs || !sameBits(viaEdit, without);
            }
            heard += differs ? 1 : 0;
        }
    }
    EXPECT_GT(heard, 0) << "no list change of " << name << " is heard at its heavy setting";
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ListAutomation, testing::ValuesIn(deliverableCases()),
                         [](const testing::TestParamInfo<DeliverableCase>& info) { return caseName(info.param); });

// A host may bring several values of one parameter in a block (CLAP: an event
// each; VST3: the points of one queue). All of them apply from the block's
// start, so the block and the ones after it play as if only the last had come.
class SeveralValuesInABlock : public testing::TestWithParam<Case> {};

// twReverb rebuilds its tank for every value of these that arrives, as it
// always has: several values in a block are heard as such.
bool rebuiltForEveryValue(const std::string& deliverable, const std::string& parameter)
{
    return deliverable == "twReverb" &&
        (parameter == "Size" || parameter == "Time" || parameter == "Damp" || parameter == "Pre Delay");
}

TEST_P(SeveralValuesInABlock, PlayAsTheLastOne)
{
    const auto& [name, standard] = GetParam();
    const std::vector<RangedParameter> ranged = play(standard, name)->ranged();
    for (const RangedParameter& p : ranged) {
        if (rebuiltForEveryValue(name, p.name))
            continue;
        SCOPED_TRACE(p.name);
        std::unique_ptr<Player> several = play(standard, name);
        std::unique_ptr<Player> lastOnly = play(standard, name);
        Noise a, b;
        leadIn(*several, a);
        leadIn(*lastOnly, b);
        auto at = [&](double fraction) { return Change{p.id, p.min + std::fmod(fraction, 1.0) * (p.max - p.min)}; };
        for (int block = 0; block < 24; ++block) {
            // Three values a block over the whole range, the last still for
            // the final eight blocks.
            const int moving = std::min(block, 15);
            const std::vector<Change> values{at(0.37 * block + 0.1), at(0.61 * block + 0.85), at(0.23 * moving + 0.5)};
            const Buses viaSeveral = several->process(a.next(several->inputBuses(), blockFrames), values);
            const Buses viaLast = lastOnly->process(b.next(lastOnly->inputBuses(), blockFrames), {values.back()});
            ASSERT_TRUE(sameBits(viaSeveral, viaLast)) << "block " << block;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, SeveralValuesInABlock, testing::ValuesIn(deliverableCases()),
                         [](const testing::TestParamInfo<DeliverableCase>& info) { return caseName(info.param); });

} // namespace
} // namespace hostview
