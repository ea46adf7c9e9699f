# cmake -DOBJDUMP=<objdump> -DBUNDLES=<dir> -DNAME=<plug-in> -DEXPORTS=<a,b> -P CheckDll.cmake
#
# Checks one Windows plug-in library as a host and an installer see it: the VST3
# bundle layout, the .clap beside it being the same library, a 64-bit DLL that
# exports exactly the entry points EXPORTS (comma-separated, sorted) and imports
# nothing but system DLLs (the C++ runtime is linked in, so nothing has to ship
# beside it).

cmake_minimum_required(VERSION 3.25)

set(vst3 ${BUNDLES}/${NAME}.vst3/Contents/x86_64-win/${NAME}.vst3)
set(clap ${BUNDLES}/${NAME}.clap)
foreach(file ${vst3} ${clap})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "missing ${file}")
  endif()
endforeach()
file(SHA256 ${vst3} vst3_hash)
file(SHA256 ${clap} clap_hash)
if(NOT vst3_hash STREQUAL clap_hash)
  message(FATAL_ERROR "${NAME}.clap is not the same library as the VST3 bundle's")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${vst3}
  OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${vst3} failed")
endif()

if(NOT dump MATCHES "file format pei-x86-64" OR NOT dump MATCHES "\nMagic[\t ]+020b")
  message(FATAL_ERROR "${NAME} is not a 64-bit PE image")
endif()
string(REGEX MATCH "\nCharacteristics[\t ]+0x([0-9a-fA-F]+)" _ "${dump}")
math(EXPR is_dll "0x${CMAKE_MATCH_1} & 0x2000")
if(NOT is_dll)
  message(FATAL_ERROR "${NAME} is not a DLL")
endif()

# Exported names: the lines "[   n] name" after the name pointer table header.
set(exports)
string(FIND "${dump}" "[Ordinal/Name Pointer] Table\n" at)
if(at GREATER -1)
  string(SUBSTRING "${dump}" ${at} -1 table)
  string(REGEX MATCH "Table\n([\t ]+\\[ *[0-9]+\\] [^\n]+\n)+" table "${table}")
  string(REGEX REPLACE "^Table\n" "" table "${table}")
  # (brackets would confuse CMake's list splitting)
  string(REGEX REPLACE "[\t ]+\\[ *[0-9]+\\] ([^\n]+)\n" "\\1;" exports "${table}")
  list(REMOVE_ITEM exports "")
endif()
list(SORT exports)
string(REPLACE "," ";" expected "${EXPORTS}")
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "${NAME} exports [${exports}], expected [${expected}]")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import ${imports})
  string(SUBSTRING "${import}" 10 -1 dll)
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|ucrtbase|advapi32|user32|ole32|oleaut32|shell32)\\.dll$"
     AND NOT dll MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${NAME} imports ${dll}, which is no system DLL")
  endif()
endforeach()
string(REPLACE "DLL Name: " "" imports "${imports}")
message(STATUS "${NAME}: exports [${exports}], imports [${imports}]")
