/*
 * Builds the Rig interface on a shared test Player, one per plug-in format driver. This lets the
 * same acoustic tests run through CLAP and through VST3 with float or double samples. type asks
 * the player to turn text into a host value and stores it only if the conversion succeeds. run
 * first starts the transport at the given tempo, or stops it, and then processes in 512-frame
 * blocks.
 */
#include "HostRig.h"

#include <optional>
#include <string>

#include "tests/support/Player.h"

namespace delaytest {

namespace {

// The deliverable in one of the shared players; a tempo given plays the
// transport at that tempo.
template <class Driver>
class PlayedRig final : public Rig {
public:
    explicit PlayedRig(double rate) : player("twDelay", rate) {}

    bool type(Id id, const std::string& text) override
    {
        const std::optional<double> value = player.hostValueOf(id, text.c_str());
        if (!value)
            return false;
        player.setHostValue(id, *value);
        return true;
    }

    Stereo run(const Stereo& in, std::optional<double> tempo) override
    {
        if (tempo)
            player.play(*tempo);
        else
            player.stop();
        return player.run(in, 512);
    }

private:
    kivtest::Player<Driver> player;
};

} // namespace

const char* nameOf(Standard standard)
{
    switch (standard) {
    case Standard::Clap: return "Clap";
    case Standard::Vst3Float: return "Vst3Float";
    // Vst3Double and any other value land in the default branch.
    default: return "Vst3Double";
    }
}

std::unique_ptr<Rig> makeRig(Standard standard, double rate)
{
    switch (standard) {
    case Standard::Clap: return std::make_unique<PlayedRig<kivtest::ClapDriver>>(rate);
    case Standard::Vst3Float: return std::make_unique<PlayedRig<kivtest::Vst3Driver<float>>>(rate);
    default: return std::make_unique<PlayedRig<kivtest::Vst3Driver<double>>>(rate);
    }
}

} // namespace delaytest
