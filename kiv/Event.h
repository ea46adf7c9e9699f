#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kiv {

enum class EventType : std::uint8_t {
    PolyPressure = 0,   // u16: key in the low byte, pressure 0..127 in the high byte
    ChannelPressure = 1, // float 0..1
    Sustain = 2,        // one byte, 1 = down
    ModWheel = 3,       // float 0..1
    PitchBend = 4,      // float -1..+1
    AllNotesOff = 5,    // no payload
    NoteOff = 6,        // u16: key in the low byte, velocity in the high byte
    NoteOn = 7,         // u16: key in the low byte, velocity in the high byte
};

struct Event {
    std::uint32_t offset = 0;
    std::uint8_t type = 0;
    std::uint8_t data[4] = {};

    static Event withFloat(std::uint32_t offset, EventType type, float v)
    {
        Event e{offset, static_cast<std::uint8_t>(type), {}};
        std::memcpy(e.data, &v, sizeof v);
        return e;
    }
    static Event withKey(std::uint32_t offset, EventType type, std::uint8_t key, std::uint8_t velocity)
    {
        return Event{offset, static_cast<std::uint8_t>(type), {key, velocity, 0, 0}};
    }
    static Event withFlag(std::uint32_t offset, EventType type, bool flag)
    {
        return Event{offset, static_cast<std::uint8_t>(type), {static_cast<std::uint8_t>(flag ? 1 : 0), 0, 0, 0}};
    }

    float asFloat() const
    {
        float v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    std::uint8_t key() const { return data[0]; }
    std::uint8_t velocity() const { return data[1]; }
    bool flag() const { return data[0] != 0; }
};

// Heap order: true when a comes later than b; the queue's top is the earliest event.
inline bool eventLater(const Event& a, const Event& b) { return a.offset > b.offset; }

// The events of one block, earliest offset first. Its capacity is reserved when
// the effect is created and never grows on the audio thread: a block that brings
// more events than that keeps the first ones and drops the rest.
class EventQueue {
public:
    static constexpr std::size_t capacity = 1024;

    EventQueue() { heap.reserve(capacity); }

    bool push(const Event& e)
    {
        if (heap.size() == heap.capacity())
            return false;
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), eventLater);
        return true;
    }
    const Event& top() const { return heap.front(); }
    void pop()
    {
        std::pop_heap(heap.begin(), heap.end(), eventLater);
        heap.pop_back();
    }
    bool empty() const { return heap.empty(); }
    std::size_t size() const { return heap.size(); }
    void clear() { heap.clear(); }

private:
    std::vector<Event> heap;
};

} // namespace kiv
