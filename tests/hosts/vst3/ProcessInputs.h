#pragma once
// What a host hands a plug-in besides audio: parameter changes (one queue per
// parameter, points in time order), input events and the process context.
// Everything is filled before the block; the plug-in's reads do not allocate.

#include <deque>
#include <set>
#include <vector>

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include "tests/hosts/vst3/HostObject.h"

namespace vst3host {

class ParamValueQueue final : public HostObject<Steinberg::Vst::IParamValueQueue> {
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id) : id(id) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
    bool failReads = false; // getPoint fails
};

class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges> {
public:
    // Adds a point to the queue of `id` (a new queue at the end when it has none).
    ParameterChanges& add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 offset = 0);
    // Adds a slot that getParameterData answers with null.
    ParameterChanges& addNull();
    ParamValueQueue& queue(Steinberg::Vst::ParamID id);
    void clear();

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(slots.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

private:
    std::deque<ParamValueQueue> queues;
    std::vector<ParamValueQueue*> slots;
};

class EventList : public HostObject<Steinberg::Vst::IEventList> {
public:
    EventList& noteOn(Steinberg::int32 offset, Steinberg::int16 pitch, float velocity);
    EventList& noteOff(Steinberg::int32 offset, Steinberg::int16 pitch, float velocity);
    EventList& polyPressure(Steinberg::int32 offset, Steinberg::int16 pitch, float pressure);

    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(events.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    std::vector<Steinberg::Vst::Event> events;
    std::set<Steinberg::int32> unreadable; // indices getEvent fails for
};

} // namespace vst3host
