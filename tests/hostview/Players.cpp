/*
 * Wraps one built deliverable, loaded through either the CLAP or the VST3 test driver, behind the
 * single Player interface so a test asks both standards the same questions. play picks ClapPlayer
 * or Vst3Player, and each constructor loads the bundle by name, activates it at the given rate and
 * reads its bus counts. Parameters come back as host values of the player's own standard: CLAP
 * ones in their stored range, VST3 ones normalised to 0..1. A Change read from one player
 * therefore only means something to a player of the same standard. Automation arrives with a
 * processed block, while edit makes its changes between blocks, the way a host's own controls
 * would.
 */
#include "tests/hostview/Players.h"

#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "kiv/EffectTraits.h"
#include "tests/support/Bundles.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/Vst3Driver.h"
#include "tools/heavy/HeavySettings.h"

namespace hostview {

std::vector<std::string> deliverables() { return kivtest::builtDeliverables(); }

const char* standardName(Standard standard) { return standard == Standard::Clap ? "Clap" : "Vst3"; }

// Two cases per deliverable, CLAP before VST3, in the order deliverables() gives: for deliverables
// a and b the list is (a, Clap), (a, Vst3), (b, Clap), (b, Vst3).
std::vector<DeliverableCase> deliverableCases()
{
    std::vector<DeliverableCase> all;
    for (const std::string& name : deliverables())
        for (const Standard standard : {Standard::Clap, Standard::Vst3})
            all.emplace_back(name, standard);
    return all;
}

// Joins the name and the standard with an underscore, so a deliverable x played through CLAP is
// named x_Clap.
std::string caseName(const DeliverableCase& c) { return std::get<0>(c) + "_" + standardName(std::get<1>(c)); }

Buses silence(std::size_t count, std::size_t frames) { return kivtest::filledBuses<float>(count, frames); }

// The left and right generators each advance once per frame and bus, so a later bus continues the
// sequence rather than repeating the first one; since their state lives in this object, the next
// call also continues where this one stopped.
Buses Noise::next(std::size_t count, std::size_t frames)
{
    Buses buses = silence(count, frames);
    for (auto& bus : buses)
        for (std::size_t i = 0; i < frames; ++i) {
            bus[0][i] = static_cast<float>(left.next());
            bus[1][i] = static_cast<float>(right.next());
        }
    return buses;
}

// Samples are compared with kivtest::sameBits rather than ==, and a different bus count or channel
// length counts as a difference; only channels 0 and 1 of each bus are looked at.
bool sameBits(const Buses& a, const Buses& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t bus = 0; bus < a.size(); ++bus)
        for (std::size_t c = 0; c < 2; ++c) {
            if (a[bus][c].size() != b[bus][c].size())
                return false;
            for (std::size_t i = 0; i < a[bus][c].size(); ++i)
                if (!kivtest::sameBits(a[bus][c][i], b[bus][c][i]))
                    return false;
        }
    return true;
}

// Each typed text of the deliverable's heavy setting becomes this player's host value through
// valueOf, so the same texts give stored values under CLAP and normalised ones under VST3; a text
// the plug-in refuses throws rather than being skipped.
std::vector<Change> Player::heavySetting() const
{
    std::vector<Change> changes;
    for (const kivheavy::Setting& s : kivheavy::heavySetting(name)) {
        const std::optional<double> value = valueOf(s.id, s.text);
        if (!value)
            throw std::runtime_error(name + " refuses its heavy setting '" + s.text + "'");
        changes.push_back({s.id, *value});
    }
    return changes;
}

namespace {

// A CLAP tail as kiv reports tails: INT32_MAX and more is infinite.
std::uint32_t fromClapTail(std::uint32_t t)
{
    // For example 4800 stays 4800, while INT32_MAX and UINT32_MAX both become kiv::infiniteTail.
    return t >= static_cast<std::uint32_t>(INT32_MAX) ? kiv::infiniteTail : t;
}

class ClapPlayer final : public Player {
public:
    // The port counts are read after activation and replace the base class's default of one bus
    // each way.
    ClapPlayer(const std::string& name, double rate) : Player(name), driver(kivtest::clapPath(name))
    {
        driver.activate(rate);
        inputs = driver.host.portCount(true);
        outputs = driver.host.portCount(false);
    }

    std::optional<double> valueOf(std::uint32_t id, const char* text) const override
    {
        return driver.hostValueOf(id, text);
    }

    std::vector<ListParameter> lists() const override
    {
        std::vector<ListParameter> result;
        for (std::uint32_t i = 0; i < driver.host.paramCount(); ++i) {
            const std::optional<clap_param_info> info = driver.host.paramInfo(i);
            if (!info || (info->flags & CLAP_PARAM_IS_ENUM) == 0)
                continue;
            ListParameter list{info->id, info->name, {}};
            // The entries are every whole value from min to max: a range of 0..3 gives 0, 1, 2 and
            // 3. A parameter whose info cannot be read is skipped.
            for (double v = info->min_value; v <= info->max_value; v += 1.0)
                list.entries.push_back(v);
            result.push_back(list);
        }
        return result;
    }

    std::vector<RangedParameter> ranged() const override
    {
        std::vector<RangedParameter> result;
        for (std::uint32_t i = 0; i < driver.host.paramCount(); ++i) {
            const std::optional<clap_param_info> info = driver.host.paramInfo(i);
            // Only automatable parameters that are not enumerations are kept; a stepped one gets
            // max - min steps, rounded, so 1..8 gives 7, and a continuous one gets 0.
            if (!info || (info->flags & CLAP_PARAM_IS_ENUM) != 0 || (info->flags & CLAP_PARAM_IS_AUTOMATABLE) == 0)
                continue;
            const bool stepped = (info->flags & CLAP_PARAM_IS_STEPPED) != 0;
            result.push_back({info->id, info->name, info->min_value, info->max_value, info->default_value,
                              stepped ? static_cast<std::int32_t>(std::lround(info->max_value - info->min_value))
                                      : 0});
        }
        return result;
    }

    // value() on the optional throws std::bad_optional_access when the host holds no value for the
    // id.
    double value(std::uint32_t id) const override { return driver.host.paramValue(id).value(); }

    Buses process(const Buses& in, const std::vector<Change>& automation) override
    {
        for (const Change& c : automation)
            driver.setHostValue(c.id, c.value);
        // The block length is taken from the first channel of the first input bus, so `in` must
        // hold at least one bus.
        return driver.process(in, in.at(0)[0].size());
    }

    void edit(const std::vector<Change>& changes) override
    {
        kivtest::EventList events;
        for (const Change& c : changes)
            events.paramValue(c.id, c.value);
        // All changes travel as one event list in a single flush, outside any processed block.
        driver.host.flush(events);
    }

    std::uint32_t tail() override
    {
        const std::optional<std::uint32_t> t = driver.host.tail();
        // A missing tail extension is treated as an error, not as a zero tail.
        if (!t)
            throw std::runtime_error(name + " offers no \"clap.tail\"");
        return fromClapTail(*t);
    }
    std::uint32_t latency() override { return driver.latency(); }
    int tailNotices() const override { return driver.host.calls.tailChanged; }
    // The last tail the host recorded, mapped the same way as tail(), so that both compare against
    // kiv::infiniteTail.
    std::optional<std::uint32_t> tailOnLastNotice() const override
    {
        const std::optional<std::uint32_t> t = driver.host.calls.toldTail;
        return t ? std::optional<std::uint32_t>(fromClapTail(*t)) : std::nullopt;
    }

private:
    kivtest::ClapDriver driver;
};

class Vst3Player final : public Player {
public:
    Vst3Player(const std::string& name, double rate) : Player(name), driver(kivtest::vst3Path(name))
    {
        driver.activate(rate);
        inputs = static_cast<std::size_t>(driver.plugin->inputBuses());
        outputs = static_cast<std::size_t>(driver.plugin->outputBuses());
    }

    std::optional<double> valueOf(std::uint32_t id, const char* text) const override
    {
        return driver.hostValueOf(id, text);
    }

    std::vector<ListParameter> lists() const override
    {
        using Steinberg::Vst::ParameterInfo;
        std::vector<ListParameter> result;
        for (Steinberg::int32 i = 0; i < driver.plugin->controller->getParameterCount(); ++i) {
            const ParameterInfo info = driver.plugin->parameterInfo(i);
            // A list with no steps is left out. The entries are the normalised positions k /
            // stepCount, so three steps give 0, 1/3, 2/3 and 1.
            if ((info.flags & ParameterInfo::kIsList) == 0 || info.stepCount <= 0)
                continue;
            ListParameter list{info.id, vst3host::narrow(info.title), {}};
            for (Steinberg::int32 k = 0; k <= info.stepCount; ++k)
                list.entries.push_back(static_cast<double>(k) / info.stepCount);
            result.push_back(list);
        }
        return result;
    }

    std::vector<RangedParameter> ranged() const override
    {
        using Steinberg::Vst::ParameterInfo;
        std::vector<RangedParameter> result;
        for (Steinberg::int32 i = 0; i < driver.plugin->controller->getParameterCount(); ++i) {
            const ParameterInfo info = driver.plugin->parameterInfo(i);
            if ((info.flags & ParameterInfo::kIsList) != 0 || (info.flags & ParameterInfo::kCanAutomate) == 0)
                continue;
            // The range is always 0..1 with the normalised default, and the step count is passed
            // on as reported.
            result.push_back({info.id, vst3host::narrow(info.title), 0.0, 1.0, info.defaultNormalizedValue,
                              info.stepCount});
        }
        return result;
    }

    double value(std::uint32_t id) const override { return driver.plugin->normalized(id); }

    Buses process(const Buses& in, const std::vector<Change>& automation) override
    {
        for (const Change& c : automation)
            driver.setHostValue(c.id, c.value);
        return driver.process(in, in.at(0)[0].size());
    }

    void edit(const std::vector<Change>& changes) override
    {
        // Each change goes through the edit controller in turn, so a refusal throws after the
        // earlier changes have already been applied.
        for (const Change& c : changes)
            if (driver.plugin->setNormalized(c.id, c.value) != Steinberg::kResultOk)
                throw std::runtime_error(name + ": setParamNormalized refused");
    }

    std::uint32_t tail() override { return driver.plugin->processor->getTailSamples(); }
    std::uint32_t latency() override { return driver.plugin->processor->getLatencySamples(); }
    int tailNotices() const override { return driver.restartRequests(); }
    // VST3 has no tail notice, so there is never a tail to report here.
    std::optional<std::uint32_t> tailOnLastNotice() const override { return std::nullopt; }

private:
    kivtest::Vst3Driver<float> driver;
};

} // namespace

std::unique_ptr<Player> play(Standard standard, const std::string& name, double rate)
{
    if (standard == Standard::Clap)
        return std::make_unique<ClapPlayer>(name, rate);
    // Any standard other than Clap gives a VST3 player.
    return std::make_unique<Vst3Player>(name, rate);
}

} // namespace hostview
