#pragma once
// Host results by name: their numbers differ between platforms (COM values on
// Windows), so messages name them.

#include <string>

#include <pluginterfaces/base/funknown.h>

namespace vst3host {

inline std::string resultName(Steinberg::tresult result)
{
    using namespace Steinberg;
    switch (result) {
    case kResultOk:
        return "kResultOk";
    case kResultFalse:
        return "kResultFalse";
    case kNoInterface:
        return "kNoInterface";
    case kInvalidArgument:
        return "kInvalidArgument";
    case kNotImplemented:
        return "kNotImplemented";
    case kInternalError:
        return "kInternalError";
    case kNotInitialized:
        return "kNotInitialized";
    case kOutOfMemory:
        return "kOutOfMemory";
    default:
        return "result " + std::to_string(result);
    }
}

} // namespace vst3host
