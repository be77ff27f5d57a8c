# SPDX-License-Identifier: MIT
# Warnings for the project's own targets; TARNWICK_WERROR turns them into errors (on in CI).
option(TARNWICK_WERROR "Treat warnings as errors" OFF)

function(tarnwick_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
    if(TARNWICK_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Wnon-virtual-dtor)
    if(TARNWICK_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
