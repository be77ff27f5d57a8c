# SPDX-License-Identifier: MIT
# Every function declared to return an asynchronous result is [[nodiscard]]: a dropped one is an
# operation nobody waits for and whose error nobody sees. Run with -DROOT=<source folder>.
cmake_policy(SET CMP0007 NEW)
file(GLOB_RECURSE headers ${ROOT}/client/*.h ${ROOT}/host/*.h)
set(offenders "")
foreach(header IN LISTS headers)
  # A declaration: the result type, then a name and its opening parenthesis (not a parameter).
  file(STRINGS ${header} lines
       REGEX "^[ \t]*(template[ \t]*<[^<>]*>[ \t]*)?((virtual|static|inline|friend)[ \t]+)*(AsyncResult<|QCoro::Task<)[^()]*>[ \t]+[A-Za-z_][A-Za-z0-9_]*\\(")
  foreach(line IN LISTS lines)
    # file(STRINGS) splits a line at its semicolons; the declaration is the first piece.
    if(NOT line MATCHES "(AsyncResult<|QCoro::Task<)")
      continue()
    endif()
    file(RELATIVE_PATH name ${ROOT} ${header})
    string(STRIP "${line}" line)
    list(APPEND offenders "  ${name}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" report)
  message(FATAL_ERROR "Declarations of asynchronous results without [[nodiscard]]:\n${report}")
endif()
