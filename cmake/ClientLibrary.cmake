# SPDX-License-Identifier: MIT
# The client's libraries: each is one static library with its QML module, added by one call, in
# order from the foundation up, so each may depend only on those added before it.
#
# tarnwick_client_library(NAME URI <uri> [SOURCES ...] [QML_FILES ...] [DEPENDS ...] [LIBS ...]
#                         [PRIVATE_LIBS ...])
#   NAME       the folder under client/ and the library's name after "tarnwick_"
#   DEPENDS    lower client libraries this one builds on (their names, as NAME)
#   LIBS       other libraries it links publicly; PRIVATE_LIBS only for itself
#
# Code includes headers by their path under client/ ("foundation/http/HttpClient.h"). Every library
# and its QML plugin join the one bundle target `tarnwick_client` that executables and tests link.

add_library(tarnwick_client INTERFACE)
set_property(GLOBAL PROPERTY TARNWICK_CLIENT_LIBRARIES "")

function(tarnwick_client_library name)
  cmake_parse_arguments(ARG "" "URI" "SOURCES;QML_FILES;DEPENDS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(target tarnwick_${name})
  get_property(known GLOBAL PROPERTY TARNWICK_CLIENT_LIBRARIES)
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(NOT dependency IN_LIST known)
      message(FATAL_ERROR "client/${name} depends on '${dependency}', which is not a lower client library")
    endif()
  endforeach()

  # Dependencies point down only: a source may include headers of its own library and of those it
  # depends on, nothing above.
  set(allowed ${name} ${ARG_DEPENDS})
  file(GLOB client_folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/client ${PROJECT_SOURCE_DIR}/client/*)
  foreach(source IN LISTS ARG_SOURCES)
    file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "^#include \"([a-z]+)/" _ "${line}")
      if(CMAKE_MATCH_1 IN_LIST client_folders AND NOT CMAKE_MATCH_1 IN_LIST allowed)
        message(FATAL_ERROR "client/${name}/${source} includes a header of client/${CMAKE_MATCH_1}, "
                            "which client/${name} does not depend on")
      endif()
    endforeach()
  endforeach()

  # The module's qmldir names the modules its types refer to (QtQuick for colours, the lower
  # libraries' modules for their records), so qmllint resolves every property type.
  set(qml_dependencies QtQuick)
  foreach(dependency IN LISTS ARG_DEPENDS)
    get_property(uri GLOBAL PROPERTY TARNWICK_QML_URI_${dependency})
    list(APPEND qml_dependencies ${uri})
  endforeach()

  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
      URI ${ARG_URI}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      DEPENDENCIES ${qml_dependencies}
      SOURCES ${ARG_SOURCES}
      QML_FILES ${ARG_QML_FILES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/client)
  # Qt's generated type registrations include the registered headers by bare file name.
  set(header_dirs "")
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "\\.h$")
      get_filename_component(dir ${source} DIRECTORY)
      list(APPEND header_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  list(TRANSFORM ARG_DEPENDS PREPEND tarnwick_ OUTPUT_VARIABLE dependency_targets)
  target_link_libraries(${target} PUBLIC ${dependency_targets} ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  tarnwick_warnings(${target})

  target_link_libraries(tarnwick_client INTERFACE ${target} ${target}plugin)
  set_property(GLOBAL APPEND PROPERTY TARNWICK_CLIENT_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY TARNWICK_QML_URI_${name} ${ARG_URI})
endfunction()
