/*
 * Host-side parameter queues and event lists that a test fills before a block and hands to a
 * plug-in's process call. ParameterChanges owns its queues in a deque, whose elements keep their
 * addresses as it grows at the end, and shows them to the plug-in through a vector of slots that
 * may also hold nulls from addNull. failReads and unreadable make chosen reads fail, so a test can
 * see how a plug-in copes with them.
 */
#include "tests/hosts/vst3/ProcessInputs.h"

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    // With failReads set every read fails; otherwise any index outside [0, count) is refused.
    if (failReads || index < 0 || index >= getPointCount())
        return kResultFalse;
    sampleOffset = points[index].first;
    value = points[index].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    points.emplace_back(sampleOffset, value);
    index = getPointCount() - 1;
    return kResultOk;
}

ParameterChanges& ParameterChanges::add(ParamID id, ParamValue value, int32 offset)
{
    queue(id).points.emplace_back(offset, value);
    return *this;
}

ParameterChanges& ParameterChanges::addNull()
{
    slots.push_back(nullptr);
    return *this;
}

// Searches the non-null slots for the id; a new queue goes to the end of both containers, so its
// slot position is the index the plug-in sees.
ParamValueQueue& ParameterChanges::queue(ParamID id)
{
    for (ParamValueQueue* q : slots)
        if (q != nullptr && q->id == id)
            return *q;
    queues.emplace_back(id);
    slots.push_back(&queues.back());
    return queues.back();
}

void ParameterChanges::clear()
{
    // After clear, any queue reference or pointer handed out earlier no longer refers to anything.
    slots.clear();
    queues.clear();
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && index < getParameterCount() ? slots[index] : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    ParamValueQueue& q = queue(id);
    // queue() has put the queue into slots, so this linear search stops at it: after add(5, v),
    // addNull() and addParameterData(7), index is 2, while addParameterData(5) gives 0.
    for (index = 0; slots[index] != &q; ++index) {
    }
    return &q;
}

namespace {
Event event(int32 offset, Event::EventTypes type)
{
    // Value-initialised, so every field the callers below do not set is zero.
    Event e{};
    e.sampleOffset = offset;
    e.type = static_cast<uint16>(type);
    return e;
}
} // namespace

EventList& EventList::noteOn(int32 offset, int16 pitch, float velocity)
{
    Event e = event(offset, Event::kNoteOnEvent);
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = -1;
    events.push_back(e);
    return *this;
}

EventList& EventList::noteOff(int32 offset, int16 pitch, float velocity)
{
    Event e = event(offset, Event::kNoteOffEvent);
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    events.push_back(e);
    return *this;
}

EventList& EventList::polyPressure(int32 offset, int16 pitch, float pressure)
{
    Event e = event(offset, Event::kPolyPressureEvent);
    e.polyPressure.pitch = pitch;
    e.polyPressure.pressure = pressure;
    e.polyPressure.noteId = -1;
    events.push_back(e);
    return *this;
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    // Indices in unreadable fail like out-of-range ones, although getEventCount still counts those
    // events.
    if (index < 0 || index >= getEventCount() || unreadable.count(index) != 0)
        return kResultFalse;
    e = events[index];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e)
{
    events.push_back(e);
    return kResultOk;
}

} // namespace vst3host
