#pragma once
// The gain-adjustment-metering extension, newer than the CLAP headers we build
// against. Declared as the CLAP ABI defines it: one call that returns the
// current gain adjustment in dB.

#include <clap/plugin.h>

static CLAP_CONSTEXPR const char CLAP_EXT_GAIN_ADJUSTMENT_METERING[] = "clap.gain-adjustment-metering/0";

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_gain_adjustment_metering {
    // [audio-thread]
    double(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_gain_adjustment_metering_t;

#ifdef __cplusplus
}
#endif
