#include "HostRig.h"

#include <stdexcept>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace delaytest {

namespace {

constexpr std::uint32_t blockFrames = 512;

class ClapRig final : public Rig {
public:
    explicit ClapRig(double rate)
    {
        if (!host.load(kivtest::clapPath("twDelay")) || !host.create() || !host.activate(rate))
            throw std::runtime_error("twDelay does not load through CLAP");
    }

    bool type(Id id, const std::string& text) override
    {
        const std::optional<double> value = host.textToValue(id, text.c_str());
        if (!value)
            return false;
        pending.paramValue(id, *value);
        return true;
    }

    Stereo run(const Stereo& in, std::optional<double> tempo) override
    {
        Stereo out = silence(in.size());
        const clap_event_transport transport =
            kivtest::makeTransport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO, tempo.value_or(0.0), 0, 0);
        for (std::size_t at = 0; at < in.size(); at += blockFrames) {
            const auto len = static_cast<std::uint32_t>(std::min<std::size_t>(blockFrames, in.size() - at));
            kivtest::Audio input = kivtest::stereoPorts(1, len), output = kivtest::stereoPorts(1, len);
            for (std::uint32_t i = 0; i < len; ++i) {
                input[0].channels[0][i] = static_cast<float>(in.left[at + i]);
                input[0].channels[1][i] = static_cast<float>(in.right[at + i]);
            }
            if (host.processBlock(input, output, pending, tempo ? &transport : nullptr).status != CLAP_PROCESS_CONTINUE)
                throw std::runtime_error("process failed");
            pending = kivtest::EventList{};
            for (std::uint32_t i = 0; i < len; ++i) {
                out.left[at + i] = output[0].channels[0][i];
                out.right[at + i] = output[0].channels[1][i];
            }
        }
        return out;
    }

private:
    kivtest::ClapHost host;
    kivtest::EventList pending;
};

template <class Sample>
class Vst3Rig final : public Rig {
public:
    explicit Vst3Rig(double rate) : module(kivtest::vst3Path("twDelay")), plugin(module.createInstance())
    {
        constexpr auto size = std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64;
        plugin->prepare({rate, size, static_cast<Steinberg::int32>(blockFrames), nullptr});
        this->rate = rate;
    }

    bool type(Id id, const std::string& text) override
    {
        const std::optional<double> normalized = plugin->valueOf(id, text);
        if (!normalized)
            return false;
        pending.emplace_back(id, *normalized);
        return true;
    }

    Stereo run(const Stereo& in, std::optional<double> tempo) override
    {
        Stereo out = silence(in.size());
        for (std::size_t at = 0; at < in.size(); at += blockFrames) {
            const auto len = static_cast<Steinberg::int32>(std::min<std::size_t>(blockFrames, in.size() - at));
            auto block = plugin->template block<Sample>(len);
            for (Steinberg::int32 i = 0; i < len; ++i) {
                block.in(0, 0)[i] = static_cast<Sample>(in.left[at + i]);
                block.in(0, 1)[i] = static_cast<Sample>(in.right[at + i]);
            }
            for (const auto& [id, value] : pending)
                block.changes.add(id, value);
            pending.clear();
            if (tempo) {
                Steinberg::Vst::ProcessContext context{};
                context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid;
                context.sampleRate = rate;
                context.tempo = *tempo;
                block.context = context;
            }
            if (plugin->process(block) != Steinberg::kResultOk)
                throw std::runtime_error("process failed");
            for (Steinberg::int32 i = 0; i < len; ++i) {
                out.left[at + i] = static_cast<double>(block.out(0, 0)[i]);
                out.right[at + i] = static_cast<double>(block.out(0, 1)[i]);
            }
        }
        return out;
    }

private:
    vst3host::Module module;
    std::unique_ptr<vst3host::Instance> plugin;
    std::vector<std::pair<Id, double>> pending;
    double rate = 44100.0;
};

} // namespace

const char* nameOf(Standard standard)
{
    switch (standard) {
    case Standard::Clap: return "Clap";
    case Standard::Vst3Float: return "Vst3Float";
    default: return "Vst3Double";
    }
}

std::unique_ptr<Rig> makeRig(Standard standard, double rate)
{
    switch (standard) {
    case Standard::Clap: return std::make_unique<ClapRig>(rate);
    case Standard::Vst3Float: return std::make_unique<Vst3Rig<float>>(rate);
    default: return std::make_unique<Vst3Rig<double>>(rate);
    }
}

} // namespace delaytest
