# SPDX-License-Identifier: MIT
# Runs the release-key check (-DCHECK=path) once per case and compares its verdict.
cmake_policy(VERSION 3.25)

# The base64 of tests/host/data/updater/release.pub, a key file made by minisign -G.
set(key_file "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMjY0ODE4QUE0NUZFRENBRQpSV1N1M1A1RnFoaElKcVFNYXltOGFNL0dJRmNvNTBmZzZqZWlTWE92RjRqTWs2b3RxR1BQdVdEZAo=")
# Only the file's second line, a common mistake.
set(key_line "RWSu3P5FqhhIJqQMaym8aM/GIFco50fg6jeiSXOvF4jMk6otqGPPuWDd")
string(SUBSTRING "${key_file}" 0 150 truncated)
string(SUBSTRING "${key_file}" 0 76 wrapped_head)
string(SUBSTRING "${key_file}" 76 -1 wrapped_tail)

# name | TARNWICK_APP_ENV | TARNWICK_UPDATE_PUBLIC_KEY | "ok" or the start of the refusal
set(cases
    "production without key|production||TARNWICK_UPDATE_PUBLIC_KEY is empty"
    "production with key file|production|${key_file}|ok"
    "development without key|development||ok"
    "staging without key|staging||ok"
    "production with only the key line|production|${key_line}|TARNWICK_UPDATE_PUBLIC_KEY is not the base64"
    "development with a truncated key|development|${truncated}|TARNWICK_UPDATE_PUBLIC_KEY is not the base64"
    "production with wrapped base64|production|${wrapped_head}\n${wrapped_tail}|TARNWICK_UPDATE_PUBLIC_KEY is not the base64")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 env)
  list(GET fields 2 key)
  list(GET fields 3 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} "-DTARNWICK_APP_ENV=${env}" "-DTARNWICK_UPDATE_PUBLIC_KEY=${key}" -P ${CHECK}
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  # CMake wraps messages at word boundaries; compare them on one line.
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: refused: ${error}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: accepted")
  else()
    string(FIND "${error}" "${expected}" at_expected)
    string(FIND "${error}" "-DTARNWICK_UPDATE_PUBLIC_KEY=" at_how)
    if(at_expected EQUAL -1 OR at_how EQUAL -1)
      list(APPEND failures "${name}: wrong message: ${error}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
