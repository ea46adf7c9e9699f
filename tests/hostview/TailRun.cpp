/*
 * Plays two new instances of one deliverable side by side: the player hears a second of noise and
 * the twin hears silence, and both get the same changes in the first block. After that both play
 * silence in blocks of tailBlockFrames. Each frame where the absolute difference on any bus and
 * channel exceeds audibleLevel extends audibleFor and, at or past the reported tail, can set
 * beyond. The run ends once the horizon it keeps moving is reached.
 */
#include "tests/hostview/TailRun.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "kiv/EffectTraits.h"

namespace hostview {

namespace {

// The heavy setting comes first and the typed settings follow it in the same list; any refused
// text throws.
std::vector<Change> changesFor(const Player& player, bool heavy, const std::vector<TypedSetting>& settings)
{
    std::vector<Change> changes = heavy ? player.heavySetting() : std::vector<Change>{};
    for (const TypedSetting& s : settings) {
        const std::optional<double> value = player.valueOf(s.id, s.text.c_str());
        if (!value)
            throw std::runtime_error(player.name + " refuses '" + s.text + "' for parameter " + std::to_string(s.id));
        changes.push_back({s.id, *value});
    }
    return changes;
}

} // namespace

TailRun runTail(Standard standard, const std::string& name, double rate, bool heavy,
                const std::vector<TypedSetting>& settings, std::size_t infiniteFollow)
{
    const std::unique_ptr<Player> player = play(standard, name, rate);
    const std::unique_ptr<Player> twin = play(standard, name, rate);
    const std::vector<Change> changes = changesFor(*player, heavy, settings);
    const std::size_t buses = player->inputBuses();
    const Buses quiet = silence(buses, tailBlockFrames);

    Noise noise;
    // The rate taken as a frame count is one second, played in whole blocks: at 44100 Hz the loop
    // plays 87 blocks, 44544 frames.
    const auto frames = static_cast<std::size_t>(rate);
    for (std::size_t done = 0; done < frames; done += tailBlockFrames) {
        // Changes come only with the first block and go to both instances, so the two differ only
        // in their input.
        const std::vector<Change>& now = done == 0 ? changes : std::vector<Change>{};
        player->process(noise.next(buses, tailBlockFrames), now);
        twin->process(quiet, now);
    }

    TailRun run;
    run.reported = player->tail();
    const bool infinite = run.reported == kiv::infiniteTail;
    // A tail of more than a minute is followed for a minute: the test of its
    // length fails on it anyway.
    const std::size_t followed = std::min<std::size_t>(run.reported, 60 * frames);
    // Echoes come back after at most the longest delay of any deliverable
    // (4 s): a quiet stretch that long ends a finite tail.
    const std::size_t quietStretch = std::clamp(followed, frames / 2, 4 * frames);
    run.beyond = SIZE_MAX;
    for (;;) {
        // The horizon moves as audible frames are found. For example, at 48000 Hz a reported tail
        // of 24000 gives a stretch of 24000, the half-second minimum; with nothing audible past
        // 24000, the run stops at 48128 frames played, the first multiple of the block length to
        // reach 48000.
        const std::size_t horizon =
            infinite ? infiniteFollow : std::max(followed, run.audibleFor) + quietStretch;
        if (run.played >= horizon)
            break;
        const Buses out = player->process(quiet);
        const Buses floor = twin->process(quiet);
        for (std::size_t i = 0; i < tailBlockFrames; ++i) {
            // Frames count from the first silent block, so a frame compares directly with the
            // reported tail.
            const std::size_t frame = run.played + i;
            for (std::size_t bus = 0; bus < out.size(); ++bus)
                for (std::size_t c = 0; c < 2; ++c) {
                    const float left = std::fabs(out[bus][c][i] - floor[bus][c][i]);
                    if (left <= audibleLevel)
                        continue;
                    run.audibleFor = frame + 1;
                    // Only the first such frame across all buses and channels is kept, and an
                    // infinite tail never records one.
                    if (!infinite && frame >= run.reported && run.beyond == SIZE_MAX) {
                        run.beyond = frame;
                        run.beyondLevel = left;
                        run.beyondBus = bus;
                    }
                }
        }
        run.played += tailBlockFrames;
    }
    // With nothing audible at or past the tail, beyond becomes the number of frames played.
    if (run.beyond == SIZE_MAX)
        run.beyond = run.played;
    return run;
}

} // namespace hostview
