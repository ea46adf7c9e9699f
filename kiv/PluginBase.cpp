#include "kiv/PluginBase.h"

#include <mutex>

namespace kiv {

void PluginBase::postParameterChange(std::uint32_t id)
{
    std::lock_guard<Mutex> lock(mutex);
    pendingChanges.insert(id);
}

void PluginBase::applyChunk(const ChunkData& chunk)
{
    for (Parameter* p : params) {
        try {
            const float* shown = chunk.find(p->id);
            if (shown == nullptr)
                continue;
            if (p->store(p->fromExternal(*shown)))
                postParameterChange(p->id);
        } catch (...) {
            // One parameter's failure (memory for the pending set) leaves the others applied.
        }
    }
}

} // namespace kiv
