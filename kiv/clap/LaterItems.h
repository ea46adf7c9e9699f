#pragma once
// CLAP items newer than the CLAP headers we build against, declared as the
// CLAP ABI defines them: the gain-adjustment-metering and tail extensions and
// the enumeration flag of parameters.

#include <clap/ext/params.h>
#include <clap/host.h>
#include <clap/plugin.h>

// A stepped parameter whose values are the entries of a list; hosts may show
// it as a menu of their texts.
static CLAP_CONSTEXPR const clap_param_info_flags CLAP_PARAM_IS_ENUM = 1 << 16;

static CLAP_CONSTEXPR const char CLAP_EXT_GAIN_ADJUSTMENT_METERING[] = "clap.gain-adjustment-metering/0";
static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_gain_adjustment_metering {
    // The current gain adjustment in dB.
    // [audio-thread]
    double(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_gain_adjustment_metering_t;

typedef struct clap_plugin_tail {
    // The tail in frames; any value of INT32_MAX or more means an infinite tail.
    // [main-thread,audio-thread]
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
    // The plug-in's tail changed; the host asks for it again.
    // [audio-thread]
    void(CLAP_ABI* changed)(const clap_host_t* host);
} clap_host_tail_t;

#ifdef __cplusplus
}
#endif
