#pragma once
// The project's CLAP test host. A ClapHost loads a built plug-in library (dlopen,
// LoadLibrary on Windows), reads its `clap_entry` and drives one instance through the C ABI
// exactly as a host does:
//
//   kivtest::ClapHost host;
//   ASSERT_TRUE(host.load(path));         // dlopen, clap_entry.init, get_factory
//   ASSERT_TRUE(host.create());           // create_plugin (descriptor 0's id), init
//   ASSERT_TRUE(host.activate(48000.0));  // activate, start_processing
//   kivtest::EventList events;
//   events.paramValue(0, -6.0);
//   kivtest::Audio in = kivtest::stereoPorts(1, 64, 0.5f), out = kivtest::stereoPorts(1, 64);
//   kivtest::ProcessResult r = host.processBlock(in, out, events);
//   // r.status, r.values (output parameter-value events), out[port].channels[c][i]
//
// The host offers the extensions "clap.latency", "clap.params", "clap.state" and "clap.tail"
// (each can be withheld through HostOptions) and counts every call the plug-in
// makes to them and to clap_host (HostCalls). State goes through streams that
// move at most StreamMode::perCall bytes per call and fail after
// StreamMode::limit bytes. Audio ports, channels and buffers are whatever the
// test passes, so a test can also play a host that passes too few of them.
//
// Everything runs on the calling thread: the test plays the main and the audio
// thread in turn, in the order CLAP prescribes.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include "kiv/clap/LaterItems.h"

namespace kivtest {

// Calls the plug-in made into the host, counted.
struct HostCalls {
    int requestRestart = 0;
    int requestProcess = 0;
    int requestCallback = 0;
    int latencyChanged = 0;
    int paramsRescan = 0;
    int paramsClear = 0;
    int requestFlush = 0;
    int markDirty = 0;
    int tailChanged = 0;
    // What "clap.tail" answered when asked on the last tail notice, as a host
    // asks (the plug-in may be asked from its audio thread).
    std::optional<std::uint32_t> toldTail;
    std::vector<std::string> extensionQueries; // ids asked of clap_host.get_extension, in order
};

// Which host extensions the host offers.
struct HostOptions {
    bool latency = true;
    bool params = true;
    bool state = true;
    bool tail = true;
};

// How a state stream behaves: at most perCall bytes per call; once `limit`
// bytes have moved, every call returns `failure` (-1 an error, 0 end of stream
// or a full medium).
struct StreamMode {
    std::uint64_t perCall = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    std::int64_t failure = -1;
};
inline constexpr StreamMode wholeStream{};
inline constexpr StreamMode oneByteStream{1};

// The input events of one call, in the order added.
class EventList {
public:
    // Copies header.size bytes starting at the header: any event structure.
    EventList& add(const clap_event_header& header);
    EventList& paramValue(clap_id id, double value, void* cookie = nullptr, std::uint32_t time = 0);
    EventList& paramMod(clap_id id, double amount, void* cookie = nullptr, std::uint32_t time = 0);
    // type CLAP_EVENT_NOTE_ON or CLAP_EVENT_NOTE_OFF
    EventList& note(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity);
    EventList& noteExpression(std::uint32_t time, clap_note_expression expression, std::int16_t key, double value);
    EventList& midi(std::uint32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2);

    std::size_t size() const { return events.size(); }
    const clap_input_events* clap() const;

private:
    static std::uint32_t sizeOf(const clap_input_events* list);
    static const clap_event_header* get(const clap_input_events* list, std::uint32_t index);

    std::vector<std::vector<std::uint64_t>> events; // 8-byte aligned copies
    mutable clap_input_events list{};
};

// The output events a plug-in pushed. Its storage is reserved up front, so
// taking events does not allocate (an allocation count can include it).
class OutputEvents {
public:
    explicit OutputEvents(std::size_t capacity = 256);
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;

    const clap_output_events* clap() { return &list; }

    bool refuse = false;                         // answer every try_push with false
    std::vector<clap_event_param_value> values;  // parameter-value events taken, in order
    std::vector<clap_event_header> others;       // headers of any other event taken

private:
    static bool tryPush(const clap_output_events* list, const clap_event_header* event);
    clap_output_events list{};
};

// One audio port as the host hands it over: one vector per channel.
struct Port {
    std::vector<std::vector<float>> channels;
    bool nullData = false;    // pass data32 = nullptr (as a host processing 64-bit would)
    bool nullChannel = false; // pass a null pointer for the last channel
};
using Audio = std::vector<Port>;

// `count` stereo ports of `frames` samples, every sample `value`.
Audio stereoPorts(std::size_t count, std::uint32_t frames, float value = 0.0f);

// A transport event with the given flags and positions (seconds and beats as
// plain numbers, converted to CLAP's fixed point).
clap_event_transport makeTransport(std::uint32_t flags, double tempo, double beats, double seconds);

// A clap_process over the given buffers and lists, for tests that call
// clap_plugin.process themselves. It points into its arguments: they must
// outlive it (no temporaries).
class PreparedBlock {
public:
    PreparedBlock(Audio& inputs, Audio& outputs, const EventList& events, OutputEvents& out,
                  const clap_event_transport* transport, std::uint32_t frames);
    PreparedBlock(const PreparedBlock&) = delete;
    PreparedBlock& operator=(const PreparedBlock&) = delete;

    const clap_process* get() const { return &process; }
    // Whether the plug-in wrote to the guard buffer. Every channel-pointer
    // array points at it beyond its channel count, and both port arrays go on
    // beyond their counts with stereo ports over it: a plug-in that reads past
    // channel_count or a port count finds usable memory, and the test sees it.
    bool guardTouched() const;

    static constexpr float guardValue = 1234.5f;

private:
    std::vector<float> guard;
    std::vector<float*> guardPointers;
    std::vector<std::vector<float*>> pointers;
    std::vector<clap_audio_buffer> inputBuffers;
    std::vector<clap_audio_buffer> outputBuffers;
    clap_process process{};
};

struct ProcessResult {
    clap_process_status status = CLAP_PROCESS_ERROR;
    std::vector<clap_event_param_value> values; // output parameter-value events, in order
    bool guardTouched = false;                   // see PreparedBlock::guardTouched
    std::vector<clap_id> ids() const;
};

class ClapHost {
public:
    explicit ClapHost(HostOptions options = {});
    ~ClapHost(); // stops, deactivates and destroys the instance, deinits and unloads
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    // Library: dlopen, clap_entry, entry.init(path), get_factory("clap.plugin-factory").
    bool load(const std::string& path);
    // The same for an entry compiled into the test itself (no library).
    bool attach(const clap_plugin_entry& entry);
    const clap_plugin_entry* entry() const { return entry_; }
    const clap_plugin_factory* factory() const { return factory_; }
    const clap_plugin_descriptor* descriptor() const;

    // Instance: create_plugin with `pluginId` (descriptor 0's id when null) and
    // init. With passHost false the plug-in is given a null host.
    bool create(const char* pluginId = nullptr, bool passHost = true);
    const clap_plugin* plugin() const { return plugin_; }
    // activate, then start_processing when `start`.
    bool activate(double sampleRate = 48000.0, bool start = true);
    // start_processing / stop_processing while active.
    bool startProcessing();
    void stopProcessing();
    // stop_processing (when started), then deactivate.
    void deactivate();
    void destroy();

    // One process call. Frames default to the length of the first channel of
    // output port 0 (or input port 0).
    ProcessResult processBlock(Audio& inputs, Audio& outputs, const EventList& events = {},
                               const clap_event_transport* transport = nullptr,
                               std::optional<std::uint32_t> frames = std::nullopt);
    // One process call over the plug-in's own port counts: silent stereo inputs
    // and scratch outputs, kept in lastInputs/lastOutputs.
    ProcessResult processBlock(std::uint32_t frames, const EventList& events = {},
                               const clap_event_transport* transport = nullptr);
    Audio lastInputs;
    Audio lastOutputs;

    // Extensions.
    const void* extension(const char* id) const;
    const clap_plugin_params* params() const;
    std::uint32_t paramCount() const;
    std::optional<clap_param_info> paramInfo(std::uint32_t index) const;
    std::optional<clap_param_info> paramInfoById(clap_id id) const;
    std::optional<double> paramValue(clap_id id) const;
    // The text up to its NUL.
    std::optional<std::string> valueToText(clap_id id, double value, std::uint32_t capacity = 256) const;
    // The whole buffer, prefilled with '#' so bytes the plug-in left alone show.
    std::optional<std::string> valueToTextRaw(clap_id id, double value, std::uint32_t capacity) const;
    std::optional<double> textToValue(clap_id id, const char* text) const;
    ProcessResult flush(const EventList& events = {});
    std::uint32_t latency() const;
    std::uint32_t portCount(bool isInput) const;
    std::optional<clap_audio_port_info> portInfo(std::uint32_t index, bool isInput) const;
    std::optional<double> gainAdjustment() const;
    // The plug-in's "clap.tail", or nothing when it offers none.
    std::optional<std::uint32_t> tail() const;

    // State. saveState: the bytes taken, or nullopt when save returned false.
    std::optional<std::vector<std::uint8_t>> saveState(StreamMode mode = wholeStream);
    bool loadState(const std::vector<std::uint8_t>& bytes, StreamMode mode = wholeStream);
    // Number of stream calls the last save or load made.
    std::size_t streamCalls = 0;

    HostCalls calls;

private:
    static ClapHost& self(const clap_host* host);
    static const void* getExtension(const clap_host* host, const char* id);
    static void requestRestart(const clap_host* host);
    static void requestProcess(const clap_host* host);
    static void requestCallback(const clap_host* host);
    static void latencyChanged(const clap_host* host);
    static void paramsRescan(const clap_host* host, clap_param_rescan_flags flags);
    static void paramsClear(const clap_host* host, clap_id id, clap_param_clear_flags flags);
    static void requestFlush(const clap_host* host);
    static void markDirty(const clap_host* host);
    static void tailChanged(const clap_host* host);

    HostOptions options;
    clap_host host{};
    clap_host_latency hostLatency{};
    clap_host_params hostParams{};
    clap_host_state hostState{};
    clap_host_tail hostTail{};

    void* library = nullptr;
    const clap_plugin_entry* entry_ = nullptr;
    const clap_plugin_factory* factory_ = nullptr;
    const clap_plugin* plugin_ = nullptr;
    bool active = false;
    bool processing = false;
};

} // namespace kivtest
