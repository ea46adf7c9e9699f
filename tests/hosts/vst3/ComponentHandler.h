#pragma once
// A component handler that records every call the plug-in makes, in order, as
// text: "beginEdit 3", "performEdit 3 0.5", "endEdit 3", "restartComponent 8",
// "setDirty 1". With `offerSecond` false it does not offer IComponentHandler2.
// The plug-in may call restartComponent from the audio thread, so the record
// is guarded; with `recording` false only the restart count moves, and the
// handler allocates nothing (for tests that count the plug-in's allocations).

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace vst3host {

class RecordingHandler : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2 {
public:
    explicit RecordingHandler(bool offerSecond = true) : offerSecond(offerSecond) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++count; }
    Steinberg::uint32 PLUGIN_API release() override { return --count; }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API startGroupEdit() override;
    Steinberg::tresult PLUGIN_API finishGroupEdit() override;

    std::vector<std::string> calls() const;
    void clear();
    // References the plug-in currently holds (through either interface).
    int references() const { return count.load(); }

    bool recording = true;
    std::atomic<int> restarts{0};

private:
    void record(std::string call);

    const bool offerSecond;
    std::atomic<int> count{0};
    mutable std::mutex mutex;
    std::vector<std::string> log;
};

} // namespace vst3host
