/*
 * Provides a host message carrying one string attribute, to pass to a plug-in's
 * IConnectionPoint::notify. AttributeList stores a single key and text, and each setString
 * replaces them. Every int, float and binary call answers kResultFalse. Message owns its
 * AttributeList as a member, and both count references through HostObject without deleting
 * anything.
 */
#pragma once
// A host message with one string attribute, for IConnectionPoint::notify.
// With `unterminated` the attribute list fills the whole buffer it is given
// and writes no terminator, as a careless host might.

#include <cstring>
#include <string>

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "tests/hosts/vst3/HostObject.h"

namespace vst3host {

class AttributeList : public HostObject<Steinberg::Vst::IAttributeList> {
public:
    Steinberg::tresult PLUGIN_API setInt(AttrID, Steinberg::int64) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getInt(AttrID, Steinberg::int64&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setFloat(AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat(AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override
    {
        // The key is copied into a std::string, so getString compares by contents rather than by
        // pointer.
        key = id;
        text = reinterpret_cast<const char16_t*>(string); // TChar is wchar_t on Windows
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string, Steinberg::uint32 sizeInBytes) override
    {
        // The null check comes first so that a null id is never compared with the std::string, and
        // the buffer must hold at least one TChar.
        if (id == nullptr || key != id || sizeInBytes < sizeof(Steinberg::Vst::TChar))
            return Steinberg::kResultFalse;
        // Room is counted in TChar units; for example, 10 bytes with a 2-byte TChar give 5.
        const std::size_t room = sizeInBytes / sizeof(Steinberg::Vst::TChar);
        if (unterminated) {
            for (std::size_t i = 0; i < room; ++i)
                string[i] = text[i % text.size()];
            return Steinberg::kResultOk;
        }
        // One unit is kept back for the terminator, so longer text is cut: 6 units of text in a
        // room of 5 give 4 units and a 0.
        const std::size_t n = std::min(text.size(), room - 1);
        std::memcpy(string, text.data(), n * sizeof(Steinberg::Vst::TChar));
        string[n] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setBinary(AttrID, const void*, Steinberg::uint32) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getBinary(AttrID, const void*&, Steinberg::uint32&) override { return Steinberg::kResultFalse; }

    std::string key;
    std::u16string text;
    bool unterminated = false;
};

class Message : public HostObject<Steinberg::Vst::IMessage> {
public:
    // The message ID is kept as a std::string; the pointer from getMessageID stays valid until
    // setMessageID replaces it.
    Message(std::string id, std::string key, std::u16string text) : id(std::move(id))
    {
        attributes.key = std::move(key);
        attributes.text = std::move(text);
    }
    Steinberg::FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID(Steinberg::FIDString newId) override { id = newId; }
    // This returns the member's address without adding a reference, so the list's count does not
    // move.
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return &attributes; }

    std::string id;
    AttributeList attributes;
};

} // namespace vst3host
