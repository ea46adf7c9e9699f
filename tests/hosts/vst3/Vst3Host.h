#pragma once
// The project's VST3 test host. It loads a plug-in as a VST3 host does and
// drives it through the real interfaces:
//
//   vst3host::Module module(bundlePath);          // dlopen, ModuleEntry, GetPluginFactory
//   module.classInfo2();                          // factory and class information
//   auto plugin = module.createInstance();        // IComponent, IAudioProcessor, IEditController
//   vst3host::RecordingHandler handler;
//   plugin->prepare({48000.0, Steinberg::Vst::kSample32, 512, &handler});
//   auto block = plugin->block<float>(64);        // stereo buffers for every bus
//   block.fillInputs([](int i) { return 0.5; });
//   block.changes.add(paramId, 0.25);             // IParameterChanges, last point wins
//   block.events.noteOn(0, 60, 1.0f);             // IEventList
//   block.context = Steinberg::Vst::ProcessContext{};
//   plugin->process(block);                       // block.out(bus, channel)
//   plugin->text(paramId, 0.5); plugin->valueOf(paramId, "440 Hz");
//   plugin->saveState(); plugin->loadState(bytes); // over vst3host::MemoryStream
//
// Loading as hosts built on the SDK's hosting code do (through IPluginBase,
// the controller found or created, connected only when separate), and the
// lifecycle, text and state sequences such hosts and the validator drive:
//
//   vst3host::HostApplication context;
//   vst3host::HostedPlugin hosted(module, &context);
//   for (const auto& s : vst3host::sequences()) s.run(module); // findings, empty when passed
//
// Host objects (streams, handler, parameter changes, events, messages) count
// the references the plug-in holds, so a test can check they all come back.
// A Module may also wrap a factory function compiled into the test itself.

#include "tests/hosts/vst3/Block.h"
#include "tests/hosts/vst3/ComponentHandler.h"
#include "tests/hosts/vst3/HostApplication.h"
#include "tests/hosts/vst3/HostedPlugin.h"
#include "tests/hosts/vst3/Instance.h"
#include "tests/hosts/vst3/Message.h"
#include "tests/hosts/vst3/Module.h"
#include "tests/hosts/vst3/ProcessInputs.h"
#include "tests/hosts/vst3/Sequences.h"
#include "tests/hosts/vst3/Streams.h"
