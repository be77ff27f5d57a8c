// SPDX-License-Identifier: MIT
#pragma once

// Plain C++ over the Windows registry, kept free of Qt so it can be compiled on its own.

#include <optional>
#include <string>

namespace tarnwick::win {

/// The string (REG_SZ) value `valueName` of the key `subKey` under HKEY_CURRENT_USER, opened for
/// reading only. None when the key cannot be opened or the value is missing or of another type.
std::optional<std::wstring> readCurrentUserString(const std::wstring& subKey, const std::wstring& valueName);

} // namespace tarnwick::win
