#include "tools/heavy/HeavySettings.h"

#include <array>

namespace kivheavy {

namespace {

// Both filters on in their ladder types, parallel, resonant, stereo LFO on cutoff and level.
constexpr Setting twinsweep[] = {{0, "2"}, {1, "4"}, {2, "1"}, {4, "1000"}, {6, "80"},
                                 {7, "4"}, {8, "50"}, {12, "1"}, {13, "1"}};
// Largest room, full modulation and diffusion, damping, both cuts, pre-delay.
constexpr Setting reverb[] = {{0, "160"}, {1, "10000"}, {2, "100"}, {3, "50"}, {4, "100"},
                              {5, "5000"}, {7, "4"},    {8, "100"}, {6, "100"}};
// Tape character with wow and hiss, high feedback through both filters, unequal times, ping-pong,
// stereo modulation, mono input. (The triangle costs what the sine does and, unlike the sine, is
// not renormalised once a block, so the output does not depend on how a host splits blocks.)
constexpr Setting delay[] = {{0, "4"},  {2, "3"},  {5, "90"}, {6, "200"}, {7, "5000"}, {8, "100"},
                             {10, "5"}, {11, "1"}, {12, "3"}, {16, "2"}, {19, "1"}, {13, "150"}};
// Ensemble voices, deep and fast.
constexpr Setting chorus[] = {{0, "2"}, {1, "10"}, {2, "40"}, {3, "10"}, {4, "200"}, {6, "1"}};
// Three bands of fourth-order crossovers.
constexpr Setting bandcleave[] = {{2, "1"}, {0, "300"}, {1, "3000"}};
// Downward and upward compression with the longest limiter look-ahead.
constexpr Setting comp[] = {{0, "-24"}, {1, "-30"}, {2, "8"}, {3, "0.1"}, {4, "100"}, {7, "5"}};
// The clip shaper (a square root and two divisions a frame, costlier than the
// fold), driven hard, asymmetric.
constexpr Setting clipper[] = {{4, "0"}, {0, "24"}, {1, "80"}, {2, "50"}};
// 24 dB with the sharp edge.
constexpr Setting staticut[] = {{1, "2"}, {3, "1"}, {2, "1000"}};
// Modulated delay driven by wide band-passed noise, resonant and deep.
constexpr Setting erosion[] = {{0, "0"}, {1, "1"}, {2, "2000"}, {3, "80"}, {4, "100"}};
// Shifted, random windows with full overlap.
constexpr Setting pitch[] = {{0, "7"}, {1, "100"}, {2, "100"}, {3, "1"}};
// Unlinked delays on both sides, polarity, width, pan and gain all active.
constexpr Setting stereokit[] = {{2, "0"}, {0, "50"}, {1, "30"}, {3, "1"}, {6, "150"}, {7, "30"}, {8, "6"}};
// Quantised and decimated.
constexpr Setting crusher[] = {{0, "8"}, {1, "8000"}};

struct Entry {
    std::string_view plugin;
    std::span<const Setting> settings;
};

constexpr std::array table{
    Entry{"twTwinsweep", twinsweep}, Entry{"twReverb", reverb},     Entry{"twDelay", delay},
    Entry{"twChorus", chorus},       Entry{"twBandcleave", bandcleave}, Entry{"twComp", comp},
    Entry{"twClipper", clipper},     Entry{"twStaticut", staticut}, Entry{"twErosion", erosion},
    Entry{"twPitch", pitch},         Entry{"twStereokit", stereokit}, Entry{"twCrusher", crusher},
};

} // namespace

std::span<const Setting> heavySetting(std::string_view plugin)
{
    for (const Entry& entry : table)
        if (entry.plugin == plugin)
            return entry.settings;
    return {};
}

} // namespace kivheavy
