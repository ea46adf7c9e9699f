#pragma once
// Saving and loading an effect's state through the chunk format; both adapters
// call these with their own stream bindings.

#include <cstdint>

#include "kiv/Chunk.h"
#include "kiv/PluginBase.h"

namespace kiv {

// Writes the chunk of the effect's current values.
void saveState(const PluginBase& effect, OutputStream& out, std::uint32_t chunkId);

// Decodes a chunk and applies it. Returns false, changing nothing, when the
// chunk is malformed or belongs to another plug-in.
bool loadState(PluginBase& effect, InputStream& in, std::uint32_t chunkId);

// Re-applies the effect's own values so every parameter is pending for the
// first block, as the adapters do right after creating an effect.
void postAllParameters(PluginBase& effect);

} // namespace kiv
