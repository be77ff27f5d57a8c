// SPDX-License-Identifier: MIT
#include "host/native/windows/WinRegistry.h"

#include <memory>
#include <type_traits>
#include <windows.h>

namespace tarnwick::win {
namespace {

struct KeyClose {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyPtr = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyClose>;

// A value written while we read can grow between the size query and the read; a few tries suffice.
constexpr int kReadAttempts = 3;

} // namespace

std::optional<std::wstring> readCurrentUserString(const std::wstring& subKey, const std::wstring& valueName) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    const KeyPtr key(raw);

    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        // One spare character: the stored text need not end with a terminator.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD capacity = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type,
                                                reinterpret_cast<LPBYTE>(text.data()), &capacity);
        if (status == ERROR_MORE_DATA) {
            size = capacity;
            continue;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        text.resize(capacity / sizeof(wchar_t));
        if (const auto end = text.find(L'\0'); end != std::wstring::npos)
            text.resize(end);
        return text;
    }
    return std::nullopt;
}

} // namespace tarnwick::win
