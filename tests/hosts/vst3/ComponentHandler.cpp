/*
 * Records the calls a plug-in makes on the component handler as text lines. Each callback formats
 * its name and arguments and passes the string to record(), which appends it under the mutex when
 * `recording` is on. calls() copies the log and clear() empties it, both under the same lock.
 * queryInterface adds a reference for each interface it hands out, so references() shows what the
 * plug-in still holds. Every callback answers kResultOk.
 */
#include "tests/hosts/vst3/ComponentHandler.h"

#include <sstream>

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API RecordingHandler::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // The class inherits FUnknown through two bases, so FUnknown is answered through the
    // IComponentHandler base to pick one unambiguously.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IComponentHandler::iid)) {
        addRef();
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    // IComponentHandler2 is offered only when the handler was built with offerSecond; otherwise
    // the query falls through to kNoInterface with a null object.
    if (offerSecond && FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid)) {
        addRef();
        *obj = static_cast<IComponentHandler2*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void RecordingHandler::record(std::string call)
{
    // The flag is checked before locking, but the caller has already built the string, so only
    // restartComponent avoids allocating when recording is off.
    if (!recording)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(std::move(call));
}

std::vector<std::string> RecordingHandler::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

void RecordingHandler::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

tresult PLUGIN_API RecordingHandler::beginEdit(ParamID id)
{
    record("beginEdit " + std::to_string(id));
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::performEdit(ParamID id, ParamValue value)
{
    std::ostringstream text;
    // The value uses the stream's default formatting of six significant digits, so 0.5 prints as
    // "performEdit 3 0.5".
    text << "performEdit " << id << ' ' << value;
    record(text.str());
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::endEdit(ParamID id)
{
    record("endEdit " + std::to_string(id));
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::restartComponent(int32 flags)
{
    ++restarts;
    // This returns before the text is built, so with recording off a restart from the audio thread
    // only bumps the atomic count and allocates nothing.
    if (!recording)
        return kResultOk;
    record("restartComponent " + std::to_string(flags));
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::setDirty(TBool state)
{
    // TBool is cast to int so that it prints as a number, for example "setDirty 1", and not as a
    // character.
    record("setDirty " + std::to_string(static_cast<int>(state)));
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::requestOpenEditor(FIDString)
{
    record("requestOpenEditor");
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::startGroupEdit()
{
    record("startGroupEdit");
    return kResultOk;
}

tresult PLUGIN_API RecordingHandler::finishGroupEdit()
{
    record("finishGroupEdit");
    return kResultOk;
}

} // namespace vst3host
