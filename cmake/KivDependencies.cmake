# Third-party headers come from Debian packages; nothing of theirs is copied here.
find_package(Boost 1.74 REQUIRED)

# VST3 SDK interfaces and base/ (package juce-modules-source-data).
find_path(KIV_VST3_SDK_DIR pluginterfaces/vst/ivstaudioprocessor.h
  PATHS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
# PreSonus gain-reduction extension (same package).
find_path(KIV_PSL_EXTENSIONS_DIR pslextensions/ipslgainreduction.h
  PATHS /usr/share/juce/modules/juce_audio_processors/format_types
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
# CLAP headers (package dpf-source).
find_path(KIV_CLAP_INCLUDE_DIR clap/entry.h
  PATHS /usr/share/dpf/distrho/src
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

foreach(dir KIV_VST3_SDK_DIR KIV_PSL_EXTENSIONS_DIR KIV_CLAP_INCLUDE_DIR)
  if(NOT ${dir})
    message(FATAL_ERROR "${dir} not found: run scripts/setup-debian.sh first")
  endif()
endforeach()
