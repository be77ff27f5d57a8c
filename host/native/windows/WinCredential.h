// SPDX-License-Identifier: MIT
#pragma once

// Plain C++ over the Windows Credential Manager, kept free of Qt so it can be compiled on its own.

#include <expected>
#include <optional>
#include <string>

namespace tarnwick::win {

/// The secret of the generic credential `target`, or none when there is no such credential.
/// Failures carry the system's error text.
std::expected<std::optional<std::u16string>, std::wstring> readGenericCredential(const std::wstring& target);

/// Creates or replaces the generic credential `target`, storing `secret` as UTF-16 bytes.
std::expected<void, std::wstring> writeGenericCredential(const std::wstring& target,
                                                         const std::wstring& userName,
                                                         const std::u16string& secret);

/// Deletes the generic credential `target`; a credential that does not exist counts as deleted.
std::expected<void, std::wstring> deleteGenericCredential(const std::wstring& target);

} // namespace tarnwick::win
