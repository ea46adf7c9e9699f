/*
 * Moves an effect's parameter values to and from the chunk format. Loading decodes into a local
 * ChunkData first, so a FormatError leaves the effect untouched; only a complete decode reaches
 * applyChunk.
 */
#include "kiv/State.h"

namespace kiv {

void saveState(const PluginBase& effect, OutputStream& out, std::uint32_t chunkId)
{
    const ChunkData data = currentValues(effect.params);
    chunk::Writer writer(out, chunkId);
    writer.write(data);
}

bool loadState(PluginBase& effect, InputStream& in, std::uint32_t chunkId)
{
    ChunkData data;
    try {
        chunk::Reader reader(in, chunkId);
        reader.read(data);
    } catch (const chunk::FormatError&) {
        return false;
    }
    effect.applyChunk(data);
    return true;
}

void postAllParameters(PluginBase& effect) { effect.applyChunk(currentValues(effect.params)); }

} // namespace kiv
