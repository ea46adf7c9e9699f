// Loading, lifecycle, processing and extension queries of the CLAP test host.
#include "tests/hosts/clap/ClapHost.h"

#include <cstring>

#include "kiv/clap/LaterItems.h"
#include "tests/hosts/SharedLibrary.h"

namespace kivtest {

// host_data is this so the static callbacks reach this object through self(). All four host
// extension structures are filled here, but getExtension hands each out only when its option is
// set.
ClapHost::ClapHost(HostOptions options) : options(options)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "kiv test host";
    host.vendor = "kiv";
    host.url = "";
    host.version = "1";
    host.get_extension = &getExtension;
    host.request_restart = &requestRestart;
    host.request_process = &requestProcess;
    host.request_callback = &requestCallback;
    hostLatency.changed = &latencyChanged;
    hostParams.rescan = &paramsRescan;
    hostParams.clear = &paramsClear;
    hostParams.request_flush = &requestFlush;
    hostState.mark_dirty = &markDirty;
    hostTail.changed = &tailChanged;
}

// Teardown is ordered: the plug-in is stopped, deactivated and destroyed, then the entry
// deinitialised, and only then the library closed, since the plug-in's code lives in it.
ClapHost::~ClapHost()
{
    destroy();
    if (entry_ != nullptr)
        entry_->deinit();
    if (library != nullptr)
        testhost::closeLibrary(library);
}

// Only one entry per host: a second load or attach is refused.
bool ClapHost::load(const std::string& path)
{
    if (entry_ != nullptr)
        return false;
    std::string error;
    library = testhost::openLibrary(path, error);
    if (library == nullptr)
        return false;
    const auto* entry = static_cast<const clap_plugin_entry*>(testhost::findSymbol(library, "clap_entry"));
    // entry_ is set only after init succeeds, so the destructor calls deinit only for an entry
    // that was initialised.
    if (entry == nullptr || !entry->init(path.c_str()))
        return false;
    entry_ = entry;
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    return factory_ != nullptr;
}

// For an entry linked into the test itself: initialised with an empty path, and no library is
// opened or closed.
bool ClapHost::attach(const clap_plugin_entry& entry)
{
    if (entry_ != nullptr || !entry.init(""))
        return false;
    entry_ = &entry;
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    return factory_ != nullptr;
}

// Only the factory's first plug-in is ever described.
const clap_plugin_descriptor* ClapHost::descriptor() const
{
    if (factory_ == nullptr || factory_->get_plugin_count(factory_) == 0)
        return nullptr;
    return factory_->get_plugin_descriptor(factory_, 0);
}

// With no id the first descriptor's id is used; passHost false gives the factory a null host.
bool ClapHost::create(const char* pluginId, bool passHost)
{
    if (factory_ == nullptr || plugin_ != nullptr)
        return false;
    if (pluginId == nullptr) {
        const clap_plugin_descriptor* d = descriptor();
        if (d == nullptr)
            return false;
        pluginId = d->id;
    }
    plugin_ = factory_->create_plugin(factory_, passHost ? &host : nullptr, pluginId);
    if (plugin_ == nullptr)
        return false;
    // A failed init destroys the instance, so plugin_ is null again and create may be retried.
    if (!plugin_->init(plugin_)) {
        destroy();
        return false;
    }
    return true;
}

bool ClapHost::activate(double sampleRate, bool start)
{
    if (plugin_ == nullptr || active)
        return false;
    // Declared block sizes run from 1 to 4096 frames.
    if (!plugin_->activate(plugin_, sampleRate, 1, 4096))
        return false;
    active = true;
    // When starting fails this returns false but the plug-in stays active.
    return !start || startProcessing();
}

bool ClapHost::startProcessing()
{
    if (plugin_ == nullptr || !active || processing)
        return false;
    processing = plugin_->start_processing(plugin_);
    return processing;
}

void ClapHost::stopProcessing()
{
    if (plugin_ != nullptr && processing)
        plugin_->stop_processing(plugin_);
    processing = false;
}

// Processing is stopped before deactivation; the flags are cleared whether or not a call was
// needed.
void ClapHost::deactivate()
{
    if (plugin_ == nullptr)
        return;
    if (processing)
        plugin_->stop_processing(plugin_);
    processing = false;
    if (active)
        plugin_->deactivate(plugin_);
    active = false;
}

void ClapHost::destroy()
{
    if (plugin_ == nullptr)
        return;
    deactivate();
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

ProcessResult ClapHost::processBlock(Audio& inputs, Audio& outputs, const EventList& events,
                                     const clap_event_transport* transport, std::optional<std::uint32_t> frames)
{
    ProcessResult result;
    if (plugin_ == nullptr)
        return result;
    // Without a frame count the length of the first channel of the first output port is used, else
    // of the first input port, else 0; a 256-sample output channel gives 256.
    if (!frames) {
        const Audio& reference = !outputs.empty() ? outputs : inputs;
        frames = !reference.empty() && !reference[0].channels.empty()
                     ? static_cast<std::uint32_t>(reference[0].channels[0].size())
                     : 0;
    }
    OutputEvents out;
    // The result carries the status, the parameter values the plug-in pushed and whether the
    // block's guard was touched.
    PreparedBlock block(inputs, outputs, events, out, transport, *frames);
    result.status = plugin_->process(plugin_, block.get());
    result.values = out.values;
    result.guardTouched = block.guardTouched();
    return result;
}

ProcessResult ClapHost::processBlock(std::uint32_t frames, const EventList& events,
                                     const clap_event_transport* transport)
{
    // The buffers are kept in members, one stereo port per port the plug-in declares, so they can
    // be read after the call.
    lastInputs = stereoPorts(portCount(true), frames);
    lastOutputs = stereoPorts(portCount(false), frames);
    return processBlock(lastInputs, lastOutputs, events, transport, frames);
}

const void* ClapHost::extension(const char* id) const
{
    return plugin_ != nullptr ? plugin_->get_extension(plugin_, id) : nullptr;
}

const clap_plugin_params* ClapHost::params() const
{
    return static_cast<const clap_plugin_params*>(extension(CLAP_EXT_PARAMS));
}

std::uint32_t ClapHost::paramCount() const
{
    const clap_plugin_params* p = params();
    return p != nullptr ? p->count(plugin_) : 0;
}

std::optional<clap_param_info> ClapHost::paramInfo(std::uint32_t index) const
{
    const clap_plugin_params* p = params();
    clap_param_info info{};
    if (p == nullptr || !p->get_info(plugin_, index, &info))
        return std::nullopt;
    return info;
}

std::optional<clap_param_info> ClapHost::paramInfoById(clap_id id) const
{
    // Linear search by index; the first info with a matching id wins.
    for (std::uint32_t i = 0, n = paramCount(); i < n; ++i)
        if (auto info = paramInfo(i); info && info->id == id)
            return info;
    return std::nullopt;
}

std::optional<double> ClapHost::paramValue(clap_id id) const
{
    const clap_plugin_params* p = params();
    double value = 0.0;
    if (p == nullptr || !p->get_value(plugin_, id, &value))
        return std::nullopt;
    return value;
}

std::optional<std::string> ClapHost::valueToTextRaw(clap_id id, double value, std::uint32_t capacity) const
{
    const clap_plugin_params* p = params();
    // Prefilled with '#' so bytes the plug-in leaves unwritten stay visible; a capacity of 0
    // passes a null buffer. The whole buffer comes back, past any terminator.
    std::string buffer(capacity, '#');
    if (p == nullptr || !p->value_to_text(plugin_, id, value, capacity > 0 ? buffer.data() : nullptr, capacity))
        return std::nullopt;
    return buffer;
}

std::optional<std::string> ClapHost::valueToText(clap_id id, double value, std::uint32_t capacity) const
{
    auto raw = valueToTextRaw(id, value, capacity);
    if (!raw)
        return std::nullopt;
    // Cut at the first NUL: with capacity 8 and "1 dB" written, raw is "1 dB" plus a NUL and three
    // '#', this returns "1 dB".
    return std::string(raw->c_str());
}

std::optional<double> ClapHost::textToValue(clap_id id, const char* text) const
{
    const clap_plugin_params* p = params();
    double value = 0.0;
    if (p == nullptr || !p->text_to_value(plugin_, id, text, &value))
        return std::nullopt;
    return value;
}

// Without the params extension the result keeps its default status and no values.
ProcessResult ClapHost::flush(const EventList& events)
{
    ProcessResult result;
    const clap_plugin_params* p = params();
    if (p == nullptr)
        return result;
    OutputEvents out;
    p->flush(plugin_, events.clap(), out.clap());
    result.status = CLAP_PROCESS_CONTINUE;
    result.values = out.values;
    return result;
}

std::uint32_t ClapHost::latency() const
{
    const auto* l = static_cast<const clap_plugin_latency*>(extension(CLAP_EXT_LATENCY));
    // A plug-in without the extension reports 0 latency, whereas tail() then gives no value.
    return l != nullptr ? l->get(plugin_) : 0;
}

std::uint32_t ClapHost::portCount(bool isInput) const
{
    const auto* ports = static_cast<const clap_plugin_audio_ports*>(extension(CLAP_EXT_AUDIO_PORTS));
    return ports != nullptr ? ports->count(plugin_, isInput) : 0;
}

std::optional<clap_audio_port_info> ClapHost::portInfo(std::uint32_t index, bool isInput) const
{
    const auto* ports = static_cast<const clap_plugin_audio_ports*>(extension(CLAP_EXT_AUDIO_PORTS));
    clap_audio_port_info info{};
    if (ports == nullptr || !ports->get(plugin_, index, isInput, &info))
        return std::nullopt;
    return info;
}

std::optional<double> ClapHost::gainAdjustment() const
{
    const auto* metering =
        static_cast<const clap_plugin_gain_adjustment_metering*>(extension(CLAP_EXT_GAIN_ADJUSTMENT_METERING));
    if (metering == nullptr)
        return std::nullopt;
    return metering->get(plugin_);
}

std::optional<std::uint32_t> ClapHost::tail() const
{
    const auto* t = static_cast<const clap_plugin_tail*>(extension(CLAP_EXT_TAIL));
    if (t == nullptr)
        return std::nullopt;
    return t->get(plugin_);
}

ClapHost& ClapHost::self(const clap_host* host) { return *static_cast<ClapHost*>(host->host_data); }

const void* ClapHost::getExtension(const clap_host* host, const char* id)
{
    ClapHost& h = self(host);
    // Every query is logged in order, including the ones answered with null.
    h.calls.extensionQueries.emplace_back(id);
    if (h.options.latency && std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &h.hostLatency;
    if (h.options.params && std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &h.hostParams;
    if (h.options.state && std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &h.hostState;
    if (h.options.tail && std::strcmp(id, CLAP_EXT_TAIL) == 0)
        return &h.hostTail;
    return nullptr;
}

void ClapHost::requestRestart(const clap_host* host) { ++self(host).calls.requestRestart; }
void ClapHost::requestProcess(const clap_host* host) { ++self(host).calls.requestProcess; }
void ClapHost::requestCallback(const clap_host* host) { ++self(host).calls.requestCallback; }
void ClapHost::latencyChanged(const clap_host* host) { ++self(host).calls.latencyChanged; }
void ClapHost::paramsRescan(const clap_host* host, clap_param_rescan_flags) { ++self(host).calls.paramsRescan; }
void ClapHost::paramsClear(const clap_host* host, clap_id, clap_param_clear_flags) { ++self(host).calls.paramsClear; }
void ClapHost::requestFlush(const clap_host* host) { ++self(host).calls.requestFlush; }
void ClapHost::markDirty(const clap_host* host) { ++self(host).calls.markDirty; }
void ClapHost::tailChanged(const clap_host* host)
{
    ClapHost& h = self(host);
    ++h.calls.tailChanged;
    // The tail is read back at once, so a test can check what the plug-in reports at the moment it
    // signals the change.
    h.calls.toldTail = h.tail();
}

} // namespace kivtest
