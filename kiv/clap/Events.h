#pragma once
// Conversions from CLAP's event and transport structures to the framework's
// own. None of them allocates: they run on the audio thread.

#include <cstdint>

#include <clap/events.h>

#include "kiv/Event.h"
#include "kiv/Transport.h"

namespace kiv::clap {

// A double as float; finite values beyond the float range become infinities
// (the plain conversion is undefined there).
float toFloat(double v);

// The kiv::Event that a note, note-expression or MIDI event of the core space
// becomes. False for every other event, for an event whose size is smaller
// than its type's structure, and for messages the effects do not take.
bool toEvent(const clap_event_header& header, Event& event);

// The transport of a block: zeros, then what the host's event supplies.
// The sample position is the seconds timeline times the sample rate,
// truncated and saturated to the 32-bit range.
Transport toTransport(const clap_event_transport* transport, std::int32_t sampleRate);

} // namespace kiv::clap
