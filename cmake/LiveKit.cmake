# SPDX-License-Identifier: MIT
# LiveKit's media engine: the tools folders scripts/lib.sh fills (the engine library and its protocol
# from the pinned wheel, the media server for tests), and the engine's protocol compiled from the
# wheel's descriptors by Debian's protoc at build time.

# The versions come from scripts/lib.sh, the one place they are written.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/lib.sh _livekit_versions REGEX "^LIVEKIT_(WHEEL|SERVER)_VERSION=")
foreach(line IN LISTS _livekit_versions)
  if(line MATCHES "^LIVEKIT_WHEEL_VERSION=(.+)$")
    set(_livekit_wheel_version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^LIVEKIT_SERVER_VERSION=(.+)$")
    set(_livekit_server_version ${CMAKE_MATCH_1})
  endif()
endforeach()

# Where lib.sh's TARNWICK_TOOLS points by default.
if(DEFINED ENV{TARNWICK_TOOLS})
  set(_tools $ENV{TARNWICK_TOOLS})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_tools $ENV{XDG_CACHE_HOME}/tarnwick-tools)
else()
  set(_tools $ENV{HOME}/.cache/tarnwick-tools)
endif()
if(WIN32)
  set(_platform windows)
else()
  set(_platform linux)
endif()

set(TARNWICK_LIVEKIT_FFI_DIR "${_tools}/livekit-ffi-${_livekit_wheel_version}-${_platform}" CACHE PATH
    "The livekit wheel's engine library and protocol modules (what `ensure_livekit_ffi` in scripts/lib.sh prints)")
set(TARNWICK_LIVEKIT_SERVER "${_tools}/livekit-server-${_livekit_server_version}/server" CACHE FILEPATH
    "The LiveKit media server the media tests start (what `ensure_livekit_server` in scripts/lib.sh prints)")

file(GLOB _livekit_modules ${TARNWICK_LIVEKIT_FFI_DIR}/proto/*_pb2.py)
if(NOT _livekit_modules)
  message(FATAL_ERROR
    "No LiveKit protocol modules in TARNWICK_LIVEKIT_FFI_DIR (${TARNWICK_LIVEKIT_FFI_DIR}/proto).\n"
    "Fetch them once with: source scripts/lib.sh && ensure_livekit_ffi\n"
    "(the scripts that build do this), or set -DTARNWICK_LIVEKIT_FFI_DIR=<the folder it prints>.")
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Global: executables in other folders link it through the media library.
find_package(Protobuf REQUIRED GLOBAL)

# The descriptors are read at configure time, as the file names they hold decide the outputs.
set(_livekit_gen ${CMAKE_BINARY_DIR}/generated/livekit)
set(_livekit_set ${_livekit_gen}/livekit_ffi.pb)
set(_livekit_script ${PROJECT_SOURCE_DIR}/cmake/livekit_descriptors.py)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${_livekit_script} ${TARNWICK_LIVEKIT_FFI_DIR}/proto ${_livekit_set}
  OUTPUT_VARIABLE _livekit_protos
  RESULT_VARIABLE _livekit_status
  ERROR_VARIABLE _livekit_error)
if(NOT _livekit_status EQUAL 0)
  message(FATAL_ERROR "cmake/livekit_descriptors.py failed on ${TARNWICK_LIVEKIT_FFI_DIR}/proto:\n${_livekit_error}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_livekit_modules} ${_livekit_script})
string(STRIP "${_livekit_protos}" _livekit_protos)
string(REPLACE "\n" ";" _livekit_protos "${_livekit_protos}")

set(_livekit_sources "")
foreach(proto IN LISTS _livekit_protos)
  get_filename_component(stem ${proto} NAME_WE)
  list(APPEND _livekit_sources ${_livekit_gen}/${stem}.pb.cc ${_livekit_gen}/${stem}.pb.h)
endforeach()
add_custom_command(
  OUTPUT ${_livekit_sources}
  COMMAND protobuf::protoc --descriptor_set_in=${_livekit_set} --cpp_out=${_livekit_gen} ${_livekit_protos}
  DEPENDS ${_livekit_set} protobuf::protoc
  COMMENT "Generating the LiveKit engine's protocol (C++)"
  VERBATIM)

# Not our code: built without the project's warnings, and included as a system header.
add_library(tarnwick_livekit_proto STATIC ${_livekit_sources})
target_include_directories(tarnwick_livekit_proto SYSTEM PUBLIC ${_livekit_gen})
target_link_libraries(tarnwick_livekit_proto PUBLIC protobuf::libprotobuf)
set_target_properties(tarnwick_livekit_proto PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
