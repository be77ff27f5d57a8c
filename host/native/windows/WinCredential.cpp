// SPDX-License-Identifier: MIT
#include "host/native/windows/WinCredential.h"

// wincred.h builds on the types windows.h declares, so the order matters.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <memory>

namespace tarnwick::win {
namespace {

// Turns a Win32 error code into the system's message text. FormatMessageW allocates the buffer
// itself, so it must be released with LocalFree whether or not any text came back. The result is
// never empty: without a message it falls back to "Windows error " and the decimal code.
std::wstring systemErrorText(DWORD code) {
    LPWSTR buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr)
        text.assign(buffer, length);
    if (buffer != nullptr)
        LocalFree(buffer);
    // System messages end with a line break and sometimes a space, which would otherwise stay
    // inside the error text shown to callers.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        text = L"Windows error " + std::to_wstring(code);
    return text;
}

// Deleter for the unique_ptr in readGenericCredential, so the buffer CredReadW allocates is freed
// with CredFree on every return path, including the non-UTF-16 refusal.
struct CredentialFree {
    void operator()(PCREDENTIALW credential) const { CredFree(credential); }
};

// The checks Credential Manager would make anyway, answered before any call with a clearer text.
std::optional<std::wstring> invalidTarget(const std::wstring& target) {
    if (target.empty())
        return L"The credential name is empty.";
    if (target.size() > CRED_MAX_GENERIC_TARGET_NAME_LENGTH)
        return L"The credential name is too long.";
    return std::nullopt;
}

} // namespace

std::expected<std::optional<std::u16string>, std::wstring> readGenericCredential(const std::wstring& target) {
    if (auto problem = invalidTarget(target))
        return std::unexpected(std::move(*problem));
    PCREDENTIALW raw = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
        const DWORD code = GetLastError();
        // ERROR_NOT_FOUND is the ordinary "no such credential" case, so it maps to an empty
        // optional. Every other code becomes an error carrying the system's text.
        if (code == ERROR_NOT_FOUND)
            return std::optional<std::u16string>();
        return std::unexpected(systemErrorText(code));
    }
    const std::unique_ptr<CREDENTIALW, CredentialFree> credential(raw);
    const DWORD size = credential->CredentialBlobSize;
    // The blob must hold whole UTF-16 code units, as writeGenericCredential stores them. A blob of
    // 7 bytes cannot, and is refused rather than truncated.
    if (size % sizeof(char16_t) != 0)
        return std::unexpected(std::wstring(L"The stored secret is not UTF-16 text."));
    std::u16string secret(size / sizeof(char16_t), u'\0');
    if (size != 0) {
        CopyMemory(secret.data(), credential->CredentialBlob, size);
        // Wipes the secret in the buffer CredReadW returned before the deleter frees it, leaving
        // the returned string as its only copy. A zero-size blob has nothing to copy or wipe.
        SecureZeroMemory(credential->CredentialBlob, size);
    }
    return std::optional<std::u16string>(std::move(secret));
}

std::expected<void, std::wstring> writeGenericCredential(const std::wstring& target,
                                                         const std::wstring& userName,
                                                         const std::u16string& secret) {
    if (auto problem = invalidTarget(target))
        return std::unexpected(std::move(*problem));
    if (userName.size() > CRED_MAX_USERNAME_LENGTH)
        return std::unexpected(std::wstring(L"The credential user name is too long."));
    // Byte count of the blob. A five-unit secret gives 10 bytes, and this count is checked against
    // the store's blob limit before anything is written.
    const std::size_t size = secret.size() * sizeof(char16_t);
    if (size > CRED_MAX_CREDENTIAL_BLOB_SIZE)
        return std::unexpected(std::wstring(L"The secret is too long for the credential store."));

    // CREDENTIALW takes mutable pointers; hand it copies rather than casting constness away.
    std::wstring targetName = target;
    std::wstring user = userName;
    std::u16string blob = secret;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = targetName.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(size);
    // An empty secret is written as a zero-size blob with a null pointer, which
    // readGenericCredential turns back into an empty string.
    credential.CredentialBlob = size != 0 ? reinterpret_cast<LPBYTE>(blob.data()) : nullptr;
    // Local-machine persistence keeps the credential for this user across logon sessions on this
    // computer.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const BOOL written = CredWriteW(&credential, 0);
    // The error code is captured at once after CredWriteW, before the wipe below makes any further
    // call.
    const DWORD code = written ? ERROR_SUCCESS : GetLastError();
    // The blob copy is wiped whether or not the write succeeded, so the secret lingers in no
    // buffer this function owns.
    if (!blob.empty())
        SecureZeroMemory(blob.data(), size);
    if (!written)
        return std::unexpected(systemErrorText(code));
    return {};
}

std::expected<void, std::wstring> deleteGenericCredential(const std::wstring& target) {
    if (auto problem = invalidTarget(target))
        return std::unexpected(std::move(*problem));
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD code = GetLastError();
        // Deleting a credential that is not there counts as success, so repeated removes of the
        // same key all succeed.
        if (code == ERROR_NOT_FOUND)
            return {};
        return std::unexpected(systemErrorText(code));
    }
    return {};
}

} // namespace tarnwick::win
