// Automation that jumps never blasts, through either standard: with
// full-scale noise at 48 kHz, every automatable continuous or stepped
// parameter in turn jumps at block boundaries between values across its
// range (its ends, its default, its value in the base setting and three
// between), from each to each, and then back and forth every block or every
// few blocks. The loudest sample of every output bus around each jump stays
// within +6 dB of the louder of the two settings held steady on the same
// input over the same frames, plus a small margin for near-silent settings.
// Each setting's steady run hears the same input from the start. An effect
// with memory (a reverb's tank, a delay line, a low cutoff's ring-down) still
// plays what it heard at earlier values: the values played within its
// reported tail before a window count as well.
//
// The other parameters stand at the deliverable's heavy setting, where every
// stage of the effect plays, at their defaults, and at the further base
// settings below. Lists and switches are out of scope (AutomationTest.cpp
// follows them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/hostview/Players.h"

namespace hostview {
namespace {

constexpr double rate = 48000.0;
constexpr std::size_t blockFrames = 256;
// Blocks each value holds in the first part, from each value to each other.
constexpr std::size_t holdBlocks = 4;
// The second part's windows: jumps back and forth within a window are judged
// together.
constexpr std::size_t windowBlocks = 8;
constexpr float headroom = 2.0f; // +6 dB
constexpr float margin = 0.01f;  // -40 dBFS

// Parameters whose jump is meant to be heard (a cleared state, a restarted
// line), with the reason; the check leaves them out. None so far: every
// continuous and stepped parameter carries its effect's state over a jump.
struct MeantToClick {
    std::string_view deliverable;
    std::string_view parameter;
    std::string_view why;
};
const std::vector<MeantToClick> meantToClick{};

bool clicksByDesign(const std::string& deliverable, const std::string& parameter)
{
    return std::any_of(meantToClick.begin(), meantToClick.end(), [&](const MeantToClick& m) {
        return m.deliverable == deliverable && m.parameter == parameter;
    });
}

// Base settings besides the heavy one, as typed text (list entries by index).
struct BaseSetting {
    std::string_view deliverable;
    std::vector<std::pair<std::uint32_t, const char*>> values;
};
const BaseSetting furtherBases[] = {
    // Second order, three bands.
    {"twBandcleave", {{2, "0"}, {0, "300"}, {1, "3000"}}},
    // The other filter types: allpasses (resonant by design at full Q and low
    // cutoffs) into combs; band-pass and notch in difference routing.
    {"twTwinsweep", {{0, "8"}, {1, "10"}, {6, "100"}, {4, "100"}}},
    {"twTwinsweep", {{0, "5"}, {1, "7"}, {2, "2"}, {6, "90"}, {4, "300"}, {7, "2"}}},
    // High-pass at 24 dB, low-pass at 12 dB, both at 6 dB.
    {"twStaticut", {{0, "1"}, {1, "2"}, {3, "1"}, {2, "1000"}}},
    {"twStaticut", {{1, "1"}, {2, "1000"}}},
    {"twStaticut", {{0, "1"}, {2, "1000"}}},
    {"twStaticut", {{2, "1000"}}},
    // The fold shaper; ring modulation by a sine.
    {"twClipper", {{4, "1"}, {0, "12"}}},
    {"twErosion", {{0, "1"}, {1, "2"}}},
};

// One value of the jumping parameter per block, and the stretches of blocks
// judged together.
struct Schedule {
    std::vector<std::size_t> values; // index into the parameter's values, per block
    struct Window {
        std::size_t first, end; // blocks
    };
    std::vector<Window> windows;
};

// A walk that takes every ordered pair of n values once (Hierholzer's
// algorithm on the complete directed graph).
std::vector<std::size_t> everyPair(std::size_t n)
{
    std::vector<std::vector<std::size_t>> untaken(n);
    for (std::size_t u = 0; u < n; ++u)
        for (std::size_t v = 0; v < n; ++v)
            if (u != v)
                untaken[u].push_back(v);
    std::vector<std::size_t> stack{0}, walk;
    while (!stack.empty()) {
        const std::size_t u = stack.back();
        if (untaken[u].empty()) {
            walk.push_back(u);
            stack.pop_back();
        } else {
            stack.push_back(untaken[u].back());
            untaken[u].pop_back();
        }
    }
    std::reverse(walk.begin(), walk.end());
    return walk;
}

// values[0] and values[1] are the ends, values[2] (when there is one) the default.
Schedule scheduleFor(std::size_t valueCount)
{
    Schedule s;
    const std::vector<std::size_t> walk = everyPair(valueCount);
    for (std::size_t step = 0; step < walk.size(); ++step) {
        const std::size_t first = s.values.size();
        s.values.insert(s.values.end(), holdBlocks, walk[step]);
        s.windows.push_back({first, s.values.size()});
    }
    // Back and forth: every block, every other block, every third block.
    struct Toggle {
        std::size_t a, b, every, blocks;
    };
    const std::size_t initial = std::min<std::size_t>(2, valueCount - 1);
    for (const Toggle t : {Toggle{0, 1, 1, 16}, Toggle{initial, 1, 2, 16}, Toggle{0, initial, 3, 24},
                           Toggle{0, 1, 3, 24}}) {
        for (std::size_t block = 0; block < t.blocks; ++block)
            s.values.push_back((block / t.every) % 2 == 0 ? t.a : t.b);
        for (std::size_t first = s.values.size() - t.blocks; first < s.values.size(); first += windowBlocks)
            s.windows.push_back({first, first + windowBlocks});
    }
    return s;
}

// Per block, per output bus: the loudest sample of either channel; and the
// tail the plug-in reported at the end.
struct Peaks {
    std::vector<std::vector<float>> blocks;
    std::uint32_t tail;
};

Peaks playBlocks(Standard standard, const std::string& name, const std::vector<Buses>& input,
                 const std::vector<Change>& base, std::uint32_t id, const std::vector<double>& perBlock)
{
    std::unique_ptr<Player> player = play(standard, name, rate);
    Peaks peaks;
    for (std::size_t block = 0; block < input.size(); ++block) {
        std::vector<Change> changes;
        if (block == 0)
            changes = base;
        if (block == 0 || perBlock[block] != perBlock[block - 1])
            changes.push_back({id, perBlock[block]});
        const Buses out = player->process(input[block], changes);
        std::vector<float> loudest(out.size(), 0.0f);
        for (std::size_t bus = 0; bus < out.size(); ++bus)
            for (const std::vector<float>& channel : out[bus])
                for (const float s : channel)
                    loudest[bus] = std::max(loudest[bus], std::isnan(s) ? INFINITY : std::fabs(s));
        peaks.blocks.push_back(loudest);
    }
    peaks.tail = player->tail();
    return peaks;
}

float loudestIn(const Peaks& peaks, std::size_t bus, std::size_t first, std::size_t end)
{
    float loudest = 0.0f;
    for (std::size_t block = first; block < end; ++block)
        loudest = std::max(loudest, peaks.blocks[block][bus]);
    return loudest;
}

// The values a parameter jumps between: ends, default, its base value, and a
// quarter, half and three quarters of the way (on its steps when stepped).
std::vector<double> valuesOf(const RangedParameter& p, const std::vector<Change>& base)
{
    std::vector<double> values{p.min, p.max, p.initial};
    for (const Change& c : base)
        if (c.id == p.id)
            values.push_back(c.value);
    for (const double fraction : {0.25, 0.5, 0.75})
        values.push_back(p.min + fraction * (p.max - p.min));
    const double range = p.max - p.min;
    for (double& v : values)
        if (p.steps > 0)
            v = p.min + std::round((v - p.min) / range * p.steps) / p.steps * range;
    std::vector<double> distinct;
    for (const double v : values)
        if (std::find(distinct.begin(), distinct.end(), v) == distinct.end())
            distinct.push_back(v);
    return distinct;
}

// One parameter jumping over its values, the others at `setting`; a failure for
// every window and bus that is too loud.
void checkJumps(Standard standard, const std::string& name, std::size_t inputBuses, const RangedParameter& p,
                const std::vector<Change>& setting, const std::string& settingName)
{
    std::vector<Change> base;
    for (const Change& c : setting)
        if (c.id != p.id)
            base.push_back(c);
    const std::vector<double> values = valuesOf(p, setting);
    const Schedule schedule = scheduleFor(values.size());
    Noise noise;
    std::vector<Buses> input;
    for (std::size_t block = 0; block < schedule.values.size(); ++block)
        input.push_back(noise.next(inputBuses, blockFrames));

    std::vector<Peaks> steady;
    std::size_t memory = 0; // blocks
    for (const double v : values) {
        steady.push_back(playBlocks(standard, name, input, base, p.id, std::vector<double>(input.size(), v)));
        memory = std::max<std::size_t>(memory, (std::uint64_t{steady.back().tail} + blockFrames - 1) / blockFrames);
    }
    std::vector<double> perBlock;
    for (const std::size_t i : schedule.values)
        perBlock.push_back(values[i]);
    const Peaks jumping = playBlocks(standard, name, input, base, p.id, perBlock);

    for (const Schedule::Window& w : schedule.windows) {
        // The values of the window, of the block before it and of the tail before that.
        const std::size_t from = w.first > memory + 1 ? w.first - memory - 1 : 0;
        std::vector<std::size_t> heard(schedule.values.begin() + static_cast<std::ptrdiff_t>(from),
                                       schedule.values.begin() + static_cast<std::ptrdiff_t>(w.end));
        std::sort(heard.begin(), heard.end());
        heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
        for (std::size_t bus = 0; bus < jumping.blocks[0].size(); ++bus) {
            const float peak = loudestIn(jumping, bus, w.first, w.end);
            float steadyPeak = 0.0f;
            std::ostringstream steadyPeaks;
            for (const std::size_t v : heard) {
                const float own = loudestIn(steady[v], bus, w.first, w.end);
                steadyPeak = std::max(steadyPeak, own);
                steadyPeaks << " " << values[v] << " (" << own << ")";
            }
            if (!(peak <= headroom * steadyPeak + margin))
                ADD_FAILURE() << p.name << " at " << settingName << ", blocks " << w.first << " to " << w.end
                              << ", bus " << bus << ": peak " << peak << " against the steady peaks of"
                              << steadyPeaks.str();
        }
    }
}

using Case = DeliverableCase;

class ParameterJumps : public testing::TestWithParam<Case> {};

TEST_P(ParameterJumps, StayWithinTheSteadyPeaksOfBothSettings)
{
    const auto& [name, standard] = GetParam();
    std::unique_ptr<Player> probe = play(standard, name, rate);
    std::vector<std::pair<std::string, std::vector<Change>>> settings{{"the heavy setting", probe->heavySetting()},
                                                                      {"the defaults", {}}};
    for (const BaseSetting& b : furtherBases)
        if (b.deliverable == name) {
            std::vector<Change> setting;
            for (const auto& [id, text] : b.values)
                setting.push_back({id, probe->valueOf(id, text).value()});
            settings.emplace_back("further setting " + std::to_string(settings.size() - 1), setting);
        }
    for (const auto& [settingName, setting] : settings)
        for (const RangedParameter& p : probe->ranged())
            if (!clicksByDesign(name, p.name))
                checkJumps(standard, name, probe->inputBuses(), p, setting, settingName);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ParameterJumps, testing::ValuesIn(deliverableCases()),
                         [](const testing::TestParamInfo<DeliverableCase>& info) { return caseName(info.param); });

} // namespace
} // namespace hostview
