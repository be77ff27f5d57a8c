# SPDX-License-Identifier: MIT
# Configures the project (-DSOURCE) with the release preset and no key in a fresh folder
cmake_policy(VERSION 3.25)
# (-DBINARY) and expects the configure step to stop with the message that says how to pass it.
file(REMOVE_RECURSE "${BINARY}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} --preset release -B ${BINARY} -DTARNWICK_BUILD_TESTS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
string(REGEX REPLACE "[ \n]+" " " error "${error}")
if(result EQUAL 0)
  message(FATAL_ERROR "The release preset configured without a public key:\n${output}")
endif()
foreach(expected "TARNWICK_UPDATE_PUBLIC_KEY is empty" "-DTARNWICK_UPDATE_PUBLIC_KEY=" "minisign -G")
  string(FIND "${error}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The configure step failed without saying \"${expected}\":\n${error}")
  endif()
endforeach()
# The check runs before any package is looked for, so nothing else was set up.
if(EXISTS "${BINARY}/build.ninja")
  message(FATAL_ERROR "The configure step generated a build")
endif()
