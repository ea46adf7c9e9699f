#include "tests/hostview/Players.h"

#include <bit>
#include <climits>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "bench/plugins/HeavySettings.h"
#include "kiv/EffectTraits.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace hostview {

std::vector<std::string> deliverables()
{
    std::vector<std::string> names;
    std::stringstream in(KIV_HOSTVIEW_PLUGINS);
    for (std::string name; std::getline(in, name, ',');)
        if (name.rfind("tw", 0) == 0)
            names.push_back(name);
    return names;
}

const char* standardName(Standard standard) { return standard == Standard::Clap ? "Clap" : "Vst3"; }

Buses silence(std::size_t count, std::size_t frames)
{
    Buses buses(count);
    for (auto& bus : buses)
        for (auto& channel : bus)
            channel.assign(frames, 0.0f);
    return buses;
}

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

bool sameBits(const Buses& a, const Buses& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t bus = 0; bus < a.size(); ++bus)
        for (std::size_t c = 0; c < 2; ++c) {
            if (a[bus][c].size() != b[bus][c].size())
                return false;
            for (std::size_t i = 0; i < a[bus][c].size(); ++i)
                if (std::bit_cast<std::uint32_t>(a[bus][c][i]) != std::bit_cast<std::uint32_t>(b[bus][c][i]))
                    return false;
        }
    return true;
}

std::vector<Change> Player::heavySetting() const
{
    std::vector<Change> changes;
    for (const bench::Setting& s : bench::heavySetting(name)) {
        const std::optional<double> value = valueOf(s.id, s.text);
        if (!value)
            throw std::runtime_error(name + " refuses its heavy setting '" + s.text + "'");
        changes.push_back({s.id, *value});
    }
    return changes;
}

namespace {

class ClapPlayer final : public Player {
public:
    ClapPlayer(const std::string& name, double rate) : Player(name)
    {
        if (!host.load(kivtest::clapPath(name)) || !host.create() || !host.activate(rate))
            throw std::runtime_error("cannot start " + name + " through CLAP");
        inputs = host.portCount(true);
        outputs = host.portCount(false);
    }

    std::optional<double> valueOf(std::uint32_t id, const char* text) const override
    {
        return host.textToValue(id, text);
    }

    std::vector<ListParameter> lists() const override
    {
        std::vector<ListParameter> result;
        for (std::uint32_t i = 0; i < host.paramCount(); ++i) {
            const std::optional<clap_param_info> info = host.paramInfo(i);
            if (!info || (info->flags & CLAP_PARAM_IS_ENUM) == 0)
                continue;
            ListParameter list{info->id, info->name, {}};
            for (double v = info->min_value; v <= info->max_value; v += 1.0)
                list.entries.push_back(v);
            result.push_back(list);
        }
        return result;
    }

    double value(std::uint32_t id) const override { return host.paramValue(id).value(); }

    Buses process(const Buses& in, const std::vector<Change>& automation) override
    {
        const std::size_t frames = in.at(0)[0].size();
        kivtest::Audio ins(in.size());
        for (std::size_t bus = 0; bus < in.size(); ++bus)
            ins[bus].channels = {in[bus][0], in[bus][1]};
        kivtest::Audio outs = kivtest::stereoPorts(outputs, static_cast<std::uint32_t>(frames));
        kivtest::EventList events;
        for (const Change& c : automation)
            events.paramValue(c.id, c.value);
        if (host.processBlock(ins, outs, events).status != CLAP_PROCESS_CONTINUE)
            throw std::runtime_error(name + ": CLAP process failed");
        Buses out(outputs);
        for (std::size_t bus = 0; bus < outputs; ++bus)
            out[bus] = {outs[bus].channels[0], outs[bus].channels[1]};
        return out;
    }

    void edit(const std::vector<Change>& changes) override
    {
        kivtest::EventList events;
        for (const Change& c : changes)
            events.paramValue(c.id, c.value);
        host.flush(events);
    }

    std::uint32_t tail() override
    {
        const std::optional<std::uint32_t> t = host.tail();
        if (!t)
            throw std::runtime_error(name + " offers no \"clap.tail\"");
        return *t >= static_cast<std::uint32_t>(INT32_MAX) ? kiv::infiniteTail : *t;
    }
    std::uint32_t latency() override { return host.latency(); }
    int tailNotices() const override { return host.calls.tailChanged; }

private:
    kivtest::ClapHost host;
};

class Vst3Player final : public Player {
public:
    Vst3Player(const std::string& name, double rate)
        : Player(name), module(kivtest::vst3Path(name)), instance(module.createInstance())
    {
        instance->prepare({rate, Steinberg::Vst::kSample32, 4096, &handler});
        inputs = static_cast<std::size_t>(instance->inputBuses());
        outputs = static_cast<std::size_t>(instance->outputBuses());
    }

    std::optional<double> valueOf(std::uint32_t id, const char* text) const override
    {
        return instance->valueOf(id, text);
    }

    std::vector<ListParameter> lists() const override
    {
        using Steinberg::Vst::ParameterInfo;
        std::vector<ListParameter> result;
        for (Steinberg::int32 i = 0; i < instance->controller->getParameterCount(); ++i) {
            const ParameterInfo info = instance->parameterInfo(i);
            if ((info.flags & ParameterInfo::kIsList) == 0 || info.stepCount <= 0)
                continue;
            ListParameter list{info.id, vst3host::narrow(info.title), {}};
            for (Steinberg::int32 k = 0; k <= info.stepCount; ++k)
                list.entries.push_back(static_cast<double>(k) / info.stepCount);
            result.push_back(list);
        }
        return result;
    }

    double value(std::uint32_t id) const override { return instance->normalized(id); }

    Buses process(const Buses& in, const std::vector<Change>& automation) override
    {
        const auto frames = static_cast<Steinberg::int32>(in.at(0)[0].size());
        vst3host::Block<float> block = instance->block<float>(frames);
        for (std::size_t bus = 0; bus < in.size(); ++bus)
            for (int c = 0; c < 2; ++c)
                std::memcpy(block.in(static_cast<int>(bus), c), in[bus][c].data(), frames * sizeof(float));
        for (const Change& c : automation)
            block.changes.add(c.id, c.value);
        if (instance->process(block) != Steinberg::kResultOk)
            throw std::runtime_error(name + ": VST3 process failed");
        Buses out = silence(outputs, static_cast<std::size_t>(frames));
        for (std::size_t bus = 0; bus < outputs; ++bus)
            for (int c = 0; c < 2; ++c)
                std::memcpy(out[bus][c].data(), block.out(static_cast<int>(bus), c), frames * sizeof(float));
        return out;
    }

    void edit(const std::vector<Change>& changes) override
    {
        for (const Change& c : changes)
            if (instance->setNormalized(c.id, c.value) != Steinberg::kResultOk)
                throw std::runtime_error(name + ": setParamNormalized refused");
    }

    std::uint32_t tail() override { return instance->processor->getTailSamples(); }
    std::uint32_t latency() override { return instance->processor->getLatencySamples(); }
    int tailNotices() const override { return handler.restarts.load(); }

private:
    vst3host::RecordingHandler handler;
    vst3host::Module module;
    std::unique_ptr<vst3host::Instance> instance;
};

} // namespace

std::unique_ptr<Player> play(Standard standard, const std::string& name, double rate)
{
    if (standard == Standard::Clap)
        return std::make_unique<ClapPlayer>(name, rate);
    return std::make_unique<Vst3Player>(name, rate);
}

} // namespace hostview
