// The CLAP automation cases (Automation.h): parameter-value events through the
// library's clap_entry, one at the start of every block or one on every frame.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <clap/events.h>

#include "bench/plugins/Automation.h"
#include "bench/plugins/BenchCase.h"
#include "bench/plugins/ClapBuffers.h"
#include "tests/hosts/clap/ClapBlock.h"
#include "tests/hosts/clap/ClapInstance.h"
#include "tests/hosts/clap/ClapLibrary.h"

namespace bench {

namespace {

bool swept(const kivtest::ParamInfo& p) { return p.automatable && !p.stepped; }

// The automated instance's events for one batch: `perBlock` events in every
// block, evenly spaced from its first frame, each carrying the sweep's value at
// its own frame.
class EventBatch {
public:
    EventBatch(const kivtest::ParamInfo& param, std::uint32_t perBlock)
        : min(param.min), range(param.max - param.min), perBlock(perBlock), events(batchBlocks * perBlock),
          lists(batchBlocks)
    {
        const std::uint32_t spacing = automationFrames / perBlock;
        // Played back from a lane: not a live gesture.
        for (std::uint32_t i = 0; i < events.size(); ++i)
            events[i] = kivtest::valueEvent(param, param.min, (i % perBlock) * spacing, 0);
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            lists[b] = {{&lists[b], size, get}, &events[b * perBlock], perBlock};
    }
    EventBatch(const EventBatch&) = delete;
    EventBatch& operator=(const EventBatch&) = delete;

    // The values of the batch after the last one.
    void fillNext()
    {
        for (std::uint32_t i = 0; i < events.size(); ++i) {
            const std::uint64_t frame = start + i / perBlock * automationFrames + events[i].header.time;
            events[i].value = min + range * sweep(frame);
        }
        start += batchBlocks * automationFrames;
    }

    const clap_input_events& block(std::uint32_t index) const { return lists[index].list; }

private:
    struct List {
        clap_input_events list;
        const clap_event_param_value* first;
        std::uint32_t count;
    };
    static std::uint32_t size(const clap_input_events* list) { return static_cast<const List*>(list->ctx)->count; }
    static const clap_event_header* get(const clap_input_events* list, std::uint32_t index)
    {
        const auto* l = static_cast<const List*>(list->ctx);
        return index < l->count ? &l->first[index].header : nullptr;
    }

    double min;
    double range;
    std::uint32_t perBlock;
    std::vector<clap_event_param_value> events;
    std::vector<List> lists;
    std::uint64_t start = 0; // the sweep's frame at the next batch's start
};

// One active instance processing the noise, block after block.
struct NoisePlayer {
    explicit NoisePlayer(const kivtest::ClapLibrary& library) : instance(library, library.firstPluginId())
    {
        instance.activate(sampleRate, automationFrames);
    }

    void processNext()
    {
        readNext();
        block.process(in.pointers.data(), out.pointers.data(), automationFrames);
    }
    void processNext(const clap_input_events& events)
    {
        readNext();
        block.process(in.pointers.data(), out.pointers.data(), automationFrames, events);
    }

    kivtest::ClapInstance instance;
    kivtest::ClapBlock block{instance};
    Buffers in{2 * instance.inputPorts(), automationFrames};
    Buffers out{2 * instance.outputPorts(), automationFrames};

private:
    void readNext()
    {
        position = nextBlock(position, automationFrames);
        readNoise(in, position);
    }

    std::uint32_t position = 0;
};

} // namespace

std::vector<SweptParam> sweptParams(const std::string& clapLibrary)
{
    const kivtest::ClapLibrary library(clapLibrary);
    const kivtest::ClapInstance instance(library, library.firstPluginId());
    std::vector<SweptParam> params;
    for (const kivtest::ParamInfo& p : instance.params())
        if (swept(p))
            params.push_back({p.id, p.name});
    return params;
}

void runClapAutomation(benchmark::State& state, const AutomationCase& c, bool eventPerFrame)
{
    try {
        const kivtest::ClapLibrary library(c.library);
        NoisePlayer defaults(library);
        NoisePlayer automated(library);
        const kivtest::ParamInfo* param = automated.instance.findParam(std::to_string(c.param));
        if (param == nullptr || !swept(*param))
            throw std::runtime_error("no automatable continuous parameter " + std::to_string(c.param));
        std::vector<std::unique_ptr<NoisePlayer>> steady;
        for (std::uint32_t k = 0; k < steadyCount; ++k) {
            steady.push_back(std::make_unique<NoisePlayer>(library));
            // Its own parameter, cookie included: a cookie is one instance's.
            const kivtest::ParamInfo& own = *steady.back()->instance.findParam(std::to_string(c.param));
            steady.back()->block.queueValue(own, own.min + (own.max - own.min) * steadyPosition(k));
        }
        EventBatch batch(*param, eventPerFrame ? automationFrames : 1);
        // A latency change under the sweep asks for a restart (restartRequested),
        // which a host leaves until playback stops: the instance plays on.
        timePlayers(state, defaults, steady, batch, automated);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace bench
