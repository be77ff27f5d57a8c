# SPDX-License-Identifier: MIT
# A production build without the release-signing public key would refuse every update it
# downloads, so it is stopped here, before anything is built. A key that is given is checked for
# the shape of the setting: the whole minisign .pub file in base64. Included by the top
# CMakeLists.txt; the tests run it on its own with cmake -D... -P.
cmake_policy(VERSION 3.25)

string(CONCAT _tarnwick_key_how
  "Make the release key once, offline, with \"minisign -G -p tarnwick-release.pub -s tarnwick-release.key\" "
  "and keep the secret key out of the repository. Then pass the base64 of the public key file:\n"
  "  cmake --preset release -DTARNWICK_UPDATE_PUBLIC_KEY=$(base64 -w0 tarnwick-release.pub)\n"
  "or in PowerShell:\n"
  "  cmake --preset release \"-DTARNWICK_UPDATE_PUBLIC_KEY=$([Convert]::ToBase64String("
  "[IO.File]::ReadAllBytes('tarnwick-release.pub')))\"")

if("${TARNWICK_APP_ENV}" STREQUAL "production" AND "${TARNWICK_UPDATE_PUBLIC_KEY}" STREQUAL "")
  message(FATAL_ERROR
    "TARNWICK_UPDATE_PUBLIC_KEY is empty: a production build (TARNWICK_APP_ENV=production) "
    "could not install any update.\n${_tarnwick_key_how}")
endif()

if(NOT "${TARNWICK_UPDATE_PUBLIC_KEY}" STREQUAL "")
  # Every minisign key file starts "untrusted comment:", whose base64 is the prefix below; the
  # shortest such file (comment, key line) takes 104 base64 characters.
  string(LENGTH "${TARNWICK_UPDATE_PUBLIC_KEY}" _tarnwick_key_length)
  math(EXPR _tarnwick_key_padding "${_tarnwick_key_length} % 4")
  if(NOT TARNWICK_UPDATE_PUBLIC_KEY MATCHES "^dW50cnVzdGVkIGNvbW1lbnQ6[A-Za-z0-9+/]*=?=?$"
     OR _tarnwick_key_length LESS 104 OR NOT _tarnwick_key_padding EQUAL 0)
    message(FATAL_ERROR
      "TARNWICK_UPDATE_PUBLIC_KEY is not the base64 of a minisign public key file (the whole .pub "
      "file, both lines, not only its key line).\n${_tarnwick_key_how}")
  endif()
endif()
