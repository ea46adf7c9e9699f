/*
 * Creates one plug-in through a loaded library's factory and gives it a minimal host, then asks
 * the plug-in once, right after init, for its params, state, latency and audio-ports extensions.
 * The parameter list and port counts are taken at construction and never refreshed, while values,
 * text conversions, state and latency go to the plug-in on each call. The host offers latency,
 * params and state extensions whose callbacks do nothing, and it records a restart request in an
 * atomic flag. The plug-in must be active before it can process, and the destructor deactivates it
 * before destroying it.
 */
#include "tests/hosts/clap/ClapInstance.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kivtest {

namespace {

// These tables are shared by every instance: a plug-in finds the extensions present, but its calls
// into them have no effect.
const clap_host_latency hostLatency{[](const clap_host*) {}};
const clap_host_params hostParams{[](const clap_host*, clap_param_rescan_flags) {},
                                  [](const clap_host*, clap_id, clap_param_clear_flags) {},
                                  [](const clap_host*) {}};
const clap_host_state hostState{[](const clap_host*) {}};

// Different lengths never match. Each byte goes through unsigned char before std::tolower, which
// keeps the call defined for bytes above 127.
bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only narrows the view, so the result points into the same characters as s.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    return s;
}

} // namespace

ClapInstance::ClapInstance(const ClapLibrary& library, const std::string& pluginId)
{
    // The host is filled in before create_plugin because the plug-in receives its address there
    // and may query it during init; host_data lets the static callbacks find this instance.
    host.clap_version = CLAP_VERSION_INIT;
    host.host_data = this;
    host.name = "kiv_render";
    host.vendor = "Trellwick Engineering";
    host.url = "";
    host.version = "1";
    host.get_extension = getExtension;
    host.request_restart = requestRestart;
    host.request_process = requestNothing;
    host.request_callback = requestNothing;

    const clap_plugin_factory& factory = library.factory();
    instance = factory.create_plugin(&factory, &host, pluginId.c_str());
    if (!instance)
        throw std::runtime_error("the library has no plug-in with id " + pluginId);
    // A constructor that throws never runs the destructor, so the instance is destroyed here
    // before the exception leaves.
    if (!instance->init(instance)) {
        instance->destroy(instance);
        throw std::runtime_error("plug-in init failed");
    }
    // Any of these may be null; every method below checks before calling through one.
    paramsExt = static_cast<const clap_plugin_params*>(instance->get_extension(instance, CLAP_EXT_PARAMS));
    stateExt = static_cast<const clap_plugin_state*>(instance->get_extension(instance, CLAP_EXT_STATE));
    latencyExt = static_cast<const clap_plugin_latency*>(instance->get_extension(instance, CLAP_EXT_LATENCY));
    // Without an audio-ports extension, inputs and outputs keep their default of one port each.
    if (const auto* ports =
            static_cast<const clap_plugin_audio_ports*>(instance->get_extension(instance, CLAP_EXT_AUDIO_PORTS))) {
        inputs = ports->count(instance, true);
        outputs = ports->count(instance, false);
    }
    // A parameter whose get_info fails is skipped, so a paramList index need not match the
    // plug-in's own index.
    if (paramsExt) {
        const std::uint32_t count = paramsExt->count(instance);
        for (std::uint32_t i = 0; i < count; ++i) {
            clap_param_info info{};
            if (paramsExt->get_info(instance, i, &info))
                paramList.push_back({info.id, info.name, info.min_value, info.max_value,
                                     (info.flags & CLAP_PARAM_IS_STEPPED) != 0,
                                     (info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, info.cookie});
        }
    }
}

// CLAP requires deactivation before destroy; deactivate returns at once when the plug-in is not
// active.
ClapInstance::~ClapInstance()
{
    deactivate();
    instance->destroy(instance);
}

const void* ClapInstance::getExtension(const clap_host*, const char* id)
{
    // Ids are compared by content, and any other id, such as the audio-ports one, gets a null
    // answer.
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &hostLatency;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &hostParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &hostState;
    return nullptr;
}

void ClapInstance::requestRestart(const clap_host* host)
{
    // A relaxed store is enough because only the flag itself is shared; the plug-in may call this
    // from any thread.
    static_cast<ClapInstance*>(host->host_data)->restartFlag.store(true, std::memory_order_relaxed);
}

const ParamInfo* ClapInstance::findParam(std::string_view idOrName) const
{
    clap_id id = 0;
    // The text counts as an id only when from_chars consumes all of it: "12" matches id 12, while
    // "12 dB" or an empty string is compared as a name.
    const auto [end, error] = std::from_chars(idOrName.data(), idOrName.data() + idOrName.size(), id);
    const bool numeric = error == std::errc() && end == idOrName.data() + idOrName.size();
    // The first match in paramList order wins.
    for (const ParamInfo& p : paramList)
        if (numeric ? p.id == id : equalNoCase(p.name, idOrName))
            return &p;
    return nullptr;
}

std::optional<double> ClapInstance::parseValue(const ParamInfo& param, std::string_view text) const
{
    if (!paramsExt)
        return std::nullopt;
    // A step's own text first: list entries such as "8 ms" or "4" would
    // otherwise read as indices.
    if (param.stepped)
        for (double step = std::ceil(param.min); step <= param.max; step += 1.0)
            if (equalNoCase(trimmed(valueText(param, step)), trimmed(text)))
                return step;
    // The plug-in needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    double value = 0.0;
    if (paramsExt->text_to_value(instance, param.id, copy.c_str(), &value))
        return value;
    return std::nullopt;
}

std::string ClapInstance::valueText(const ParamInfo& param, double value) const
{
    // A missing extension or a refused conversion yields an empty string.
    char buffer[256] = {};
    if (!paramsExt || !paramsExt->value_to_text(instance, param.id, value, buffer, sizeof buffer))
        return "";
    return buffer;
}

double ClapInstance::value(const ParamInfo& param) const
{
    // Stays 0.0 when the plug-in has no params extension, since the result of get_value is not
    // checked.
    double v = 0.0;
    if (paramsExt)
        paramsExt->get_value(instance, param.id, &v);
    return v;
}

bool ClapInstance::saveState(std::vector<std::uint8_t>& bytes) const
{
    if (!stateExt)
        return false;
    // Cleared only when the plug-in can save; otherwise bytes keep their old content and false is
    // returned.
    bytes.clear();
    // Each write appends the whole chunk and reports every byte taken, so the plug-in never sees a
    // partial write.
    clap_ostream out{&bytes, [](const clap_ostream* s, const void* data, std::uint64_t size) -> std::int64_t {
                         auto* target = static_cast<std::vector<std::uint8_t>*>(s->ctx);
                         const auto* p = static_cast<const std::uint8_t*>(data);
                         target->insert(target->end(), p, p + size);
                         return static_cast<std::int64_t>(size);
                     }};
    return stateExt->save(instance, &out);
}

bool ClapInstance::loadState(const std::vector<std::uint8_t>& bytes) const
{
    if (!stateExt)
        return false;
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t position;
    } reader{&bytes, 0};
    clap_istream in{&reader, [](const clap_istream* s, void* data, std::uint64_t size) -> std::int64_t {
                        auto* r = static_cast<Reader*>(s->ctx);
                        // Gives what remains, up to the request: with 10 bytes, reads of 8 return
                        // 8, then 2, then 0, which marks the end of the stream.
                        const std::size_t n = std::min<std::size_t>(size, r->bytes->size() - r->position);
                        std::memcpy(data, r->bytes->data() + r->position, n);
                        r->position += n;
                        return static_cast<std::int64_t>(n);
                    }};
    return stateExt->load(instance, &in);
}

void ClapInstance::activate(double sampleRate, std::uint32_t maxFrames)
{
    // A second activate, for example with a new sample rate, first stops and deactivates the
    // running instance.
    deactivate();
    restartFlag.store(false, std::memory_order_relaxed);
    if (!instance->activate(instance, sampleRate, 1, maxFrames))
        throw std::runtime_error("plug-in activate failed");
    // Set before start_processing so that deactivate, on that call failing, does undo the
    // activation.
    isActive = true;
    if (!instance->start_processing(instance)) {
        deactivate();
        throw std::runtime_error("plug-in start_processing failed");
    }
}

void ClapInstance::deactivate()
{
    if (!isActive)
        return;
    // activate always starts processing, so stop_processing always comes before deactivate.
    instance->stop_processing(instance);
    instance->deactivate(instance);
    isActive = false;
}

std::uint32_t ClapInstance::latency() const
{
    return latencyExt ? latencyExt->get(instance) : 0;
}

} // namespace kivtest
