# kiv_add_plugin(<name> SOURCES <entry unit...> LINK <effect library...>)
#
# Builds one deliverable: a shared library holding the framework, both
# adapters and one effect, laid out as a Linux VST3 bundle
#   <build>/bundles/<name>.vst3/Contents/x86_64-linux/<name>.so
# and, as the same library, <build>/bundles/<name>.clap.
set(KIV_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundles CACHE INTERNAL "")
set_property(GLOBAL PROPERTY KIV_PLUGINS "")
set_property(GLOBAL PROPERTY KIV_PLUGIN_USERS "")

function(kiv_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  if(TARGET kiv_clap)
    target_link_libraries(${name} PRIVATE kiv_clap)
  endif()
  if(TARGET kiv_vst3)
    target_link_libraries(${name} PRIVATE kiv_vst3)
    if(COMMAND kiv_vst3_module_sources)
      kiv_vst3_module_sources(${name})
    endif()
  endif()
  if(WIN32)
    set(arch_dir x86_64-win)
    set(vst3_suffix .vst3)
  else()
    set(arch_dir x86_64-linux)
    set(vst3_suffix .so)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ${vst3_suffix}
    LIBRARY_OUTPUT_DIRECTORY ${KIV_BUNDLE_DIR}/${name}.vst3/Contents/${arch_dir}
    RUNTIME_OUTPUT_DIRECTORY ${KIV_BUNDLE_DIR}/${name}.vst3/Contents/${arch_dir})
  if(NOT WIN32)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${KIV_BUNDLE_DIR}/${name}.clap
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY KIV_PLUGINS ${name})
endfunction()

# kiv_built_plugins(<variable>)
#
# Sets <variable> to every plug-in target added so far (the deliverables and
# the test plug-ins), for a folder configured after them that adds a check per
# plug-in. Code reads the same list through tests/support/Bundles.h.
function(kiv_built_plugins variable)
  get_property(plugins GLOBAL PROPERTY KIV_PLUGINS)
  list(REMOVE_DUPLICATES plugins)
  set(${variable} ${plugins} PARENT_SCOPE)
endfunction()

# kiv_uses_plugins(<target>...)
#
# The targets load the built plug-in libraries at run time: they are built
# after every plug-in of the build. Plug-in targets appear anywhere in the
# tree, so the dependencies are added once the whole tree is configured,
# together with the list of every plug-in that tests/support/Bundles.h reads
# (builtPlugins(), builtDeliverables()).
function(kiv_uses_plugins)
  set_property(GLOBAL APPEND PROPERTY KIV_PLUGIN_USERS ${ARGN})
endfunction()

function(kiv_take_plugins)
  kiv_built_plugins(plugins)
  get_property(users GLOBAL PROPERTY KIV_PLUGIN_USERS)
  if(plugins)
    foreach(user ${users})
      add_dependencies(${user} ${plugins})
    endforeach()
  endif()
  if(TARGET kiv_test_support)
    list(JOIN plugins "," plugin_list)
    target_compile_definitions(kiv_test_support INTERFACE KIV_BUILT_PLUGINS="${plugin_list}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kiv_take_plugins)
