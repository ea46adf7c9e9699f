# kiv_add_effect(<name> SOURCES <source...>)
#
# The effect class and its DSP blocks as the static library effect_<name>,
# free of plug-in-standard types; the deliverable links it through
# kiv_add_plugin, and the effect's tests and benchmarks link it directly. The
# shared suites (tests/deliverables) link every one (global property
# KIV_EFFECTS).
set_property(GLOBAL PROPERTY KIV_EFFECTS "")

function(kiv_add_effect name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(effect_${name} STATIC ${ARG_SOURCES})
  target_link_libraries(effect_${name} PUBLIC kiv)
  set_property(GLOBAL APPEND PROPERTY KIV_EFFECTS effect_${name})
endfunction()

# kiv_add_effect_tests(<name> [SOURCES <source...>] [HOST_SOURCES <source...>
#                      DELIVERABLE <twName>])
#
# <name>_tests: the effect class and its DSP driven directly (SOURCES), with the
# allocation counter linked in. <name>_host_tests: the built deliverable
# through the project's CLAP and VST3 test hosts (HOST_SOURCES), typically
# typed over tests/deliverables/HostsOf.h; tests name the built files through
# tests/support/Bundles.h. Both link the effect library and the row helpers'
# heavy-settings table.
function(kiv_add_effect_tests name)
  cmake_parse_arguments(ARG "" "DELIVERABLE" "SOURCES;HOST_SOURCES" ${ARGN})
  if(ARG_SOURCES)
    add_executable(${name}_tests ${ARG_SOURCES})
    target_link_libraries(${name}_tests PRIVATE effect_${name} kiv_test_support kiv_counting_new kiv_heavy_settings
      GTest::gtest_main)
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60)
  endif()
  if(ARG_HOST_SOURCES)
    add_executable(${name}_host_tests ${ARG_HOST_SOURCES})
    target_link_libraries(${name}_host_tests PRIVATE effect_${name} kiv_test_support kiv_heavy_settings kiv_clap_host
      kiv_vst3_host GTest::gtest_main)
    if(ARG_DELIVERABLE)
      add_dependencies(${name}_host_tests ${ARG_DELIVERABLE})
    endif()
    gtest_discover_tests(${name}_host_tests DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
