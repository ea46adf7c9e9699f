#pragma once

#include <cstdint>

namespace kiv {

// The host's transport at the start of the current block. Adapters zero it
// before every block, so a field the host did not supply reads 0 or false.
struct Transport {
    bool playing = false;
    bool tempoValid = false;
    bool beatsValid = false;
    float tempo = 0.0f;             // quarter notes per minute
    std::int32_t samplePosition = 0; // block start in samples
    double beatPosition = 0.0;       // block start in quarter notes
};

} // namespace kiv
