// SPDX-License-Identifier: MIT
// Runs the Win32 wrappers against a real Credential Manager and registry (Windows, or Wine on Linux).
// Plain C++ like the wrappers: there is no Qt for MinGW here. Exits non-zero when a check fails.

#include "host/native/windows/WinCredential.h"
#include "host/native/windows/WinRegistry.h"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick::win;

namespace {

// Tallies of checks across all groups; main prints both and takes the exit code from failed.
int passed = 0;
int failed = 0;

// A passing check is counted silently and only failures are printed, with the detail after a colon
// when there is one. A clean run therefore prints just the summary line.
void check(bool ok, const std::string& name, const std::string& detail = {}) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

// Code units outside ASCII as \uXXXX, so a failure shows a broken surrogate pair as it is.
template <typename Char> std::string shown(const std::basic_string<Char>& text) {
    // Longer texts are cut to 40 code units and followed by their full length, so a failure on the
    // largest secret stays readable.
    constexpr std::size_t kShownUnits = 40;
    std::string out = "\"";
    for (const Char c : text.substr(0, kShownUnits)) {
        // Each code unit is widened to unsigned. Printable ASCII, 0x20 to 0x7E, is copied as is;
        // every other unit, including each half of a surrogate pair, is printed as four hex
        // digits. The escaped buffer holds those six characters plus the terminator.
        const auto unit = static_cast<unsigned>(c);
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            out += escaped;
        }
    }
    out += '"';
    if (text.size() > kShownUnits)
        out += "... (" + std::to_string(text.size()) + " code units)";
    return out;
}
// An empty optional shows as none, so a registry read that found nothing stands apart from an
// empty string, which shows as "".
template <typename Text> std::string shown(const std::optional<Text>& text) {
    return text ? shown(*text) : std::string("none");
}

// Wrapper errors carry a wide message, and it goes through shown so that any non-ASCII text in it
// stays visible.
std::string errorOf(const std::wstring& text) {
    return "error " + shown(text);
}

// Emoji outside the BMP are what exercises surrogate pairs; make sure the literals hold them.
static_assert(std::u16string_view(u"🔑").size() == 2);

// Every target starts with this prefix, so the test's credentials stand apart from others in the
// store.
const std::wstring kTargetPrefix = L"Tarnwick wrapper test:";

// Starts each case from nothing, also when the prefix is reused between runs.
void removeRaw(const std::wstring& target) {
    // The result is ignored: the target is usually absent, and a failed delete of an absent
    // credential does no harm here.
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
}

// Each case runs write, a raw read of the stored bytes, a read through the wrapper, delete, and a
// read after delete that must succeed with no value. The cases cover Arabic and emoji text, a
// target name outside ASCII, an embedded NUL that must not end the secret, an empty secret, and a
// secret of exactly the largest blob size the store allows.
void credentialRoundTrips() {
    struct Case {
        const char* name;
        std::wstring target;
        std::u16string secret;
    };
    const Case cases[] = {
        {"ascii", kTargetPrefix + L"ascii", u"s3cret-token"},
        {"arabic", kTargetPrefix + L"arabic", u"كلمة السر"},
        {"emoji", kTargetPrefix + L"emoji", u"🔑🙂"},
        {"arabic, emoji and a skin tone", kTargetPrefix + L"mixed", u"مرحبا 👋🏽 token 🔐"},
        {"arabic target name", kTargetPrefix + L"حساب", u"token"},
        {"embedded terminator", kTargetPrefix + L"nul", std::u16string(u"a\0b", 3)},
        {"empty secret", kTargetPrefix + L"empty", u""},
        {"largest secret", kTargetPrefix + L"largest",
         std::u16string(CRED_MAX_CREDENTIAL_BLOB_SIZE / sizeof(char16_t), u'س')},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("credential round trip [") + c.name + "]";
        removeRaw(c.target);

        const auto written = writeGenericCredential(c.target, L"user", c.secret);
        check(written.has_value(), name + " write", written ? "" : errorOf(written.error()));

        // The stored bytes are the UTF-16 code units, as other readers of the store expect.
        PCREDENTIALW raw = nullptr;
        if (CredReadW(c.target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
            const std::size_t size = c.secret.size() * sizeof(char16_t);
            // The size check comes first, and memcmp is skipped for an empty secret, since a
            // zero-size blob need not come with a usable pointer.
            check(raw->CredentialBlobSize == size &&
                      (size == 0 || std::memcmp(raw->CredentialBlob, c.secret.data(), size) == 0),
                  name + " stored bytes",
                  std::to_string(raw->CredentialBlobSize) + " bytes, expected " + std::to_string(size));
            // CredReadW allocates the credential, so it is released with CredFree.
            CredFree(raw);
        } else {
            check(false, name + " stored bytes", "CredReadW failed with " + std::to_string(GetLastError()));
        }

        // The wrapper's read returns an expected whose error is a wide message. On success it
        // holds an optional that is empty when nothing is stored.
        const auto read = readGenericCredential(c.target);
        check(read && *read == c.secret, name + " read",
              read ? shown(*read) + ", expected " + shown(c.secret) : errorOf(read.error()));

        const auto deleted = deleteGenericCredential(c.target);
        check(deleted.has_value(), name + " delete", deleted ? "" : errorOf(deleted.error()));

        const auto gone = readGenericCredential(c.target);
        // After delete, the read must succeed and hold nothing. An error here would mean a missing
        // credential is treated as a failure.
        check(gone && !*gone, name + " read after delete", gone ? shown(*gone) : errorOf(gone.error()));
    }
}

// The same target is written twice with different user names and secrets. The read must return the
// second secret whole, with no trace of the first.
void credentialReplaces() {
    struct Case {
        const char* name;
        std::u16string first;
        std::u16string second;
    };
    // Shorter after longer would show bytes left over from the first secret.
    const Case cases[] = {
        {"longer by shorter", u"كلمة سر طويلة 🔑🔑🔑", u"قصيرة"},
        {"shorter by longer", u"ab", u"🙂 مرحبا بالعالم 🙂"},
        {"secret by empty", u"token", u""},
    };
    const std::wstring target = kTargetPrefix + L"replace";
    for (const auto& c : cases) {
        const std::string name = std::string("credential replace [") + c.name + "]";
        // Both writes run before either check, so a failed first write still leaves the second one
        // to be judged.
        removeRaw(target);
        const auto first = writeGenericCredential(target, L"first user", c.first);
        const auto second = writeGenericCredential(target, L"second user", c.second);
        check(first.has_value(), name + " first write", first ? "" : errorOf(first.error()));
        check(second.has_value(), name + " second write", second ? "" : errorOf(second.error()));

        const auto read = readGenericCredential(target);
        check(read && *read == c.second, name + " read",
              read ? shown(*read) + ", expected " + shown(c.second) : errorOf(read.error()));
        removeRaw(target);
    }
}

// A target that was never written must read as success with no value, and deleting it must also
// succeed, so callers need not check for existence first.
void credentialMissing() {
    const std::wstring target = kTargetPrefix + L"never written";
    removeRaw(target);

    const auto read = readGenericCredential(target);
    check(read && !*read, "missing credential reads as none", read ? shown(*read) : errorOf(read.error()));

    const auto deleted = deleteGenericCredential(target);
    check(deleted.has_value(), "missing credential counts as deleted",
          deleted ? "" : errorOf(deleted.error()));
}

// Each call runs while the array is initialised and must return an error. The cases are empty
// names for all three operations, and one past each limit for the target name, the user name and
// the secret size. The secret limit is in bytes, so one unit over is CRED_MAX_CREDENTIAL_BLOB_SIZE
// / 2 + 1 UTF-16 units.
void credentialRefusals() {
    const std::wstring target = kTargetPrefix + L"refused";
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"read with empty name", !readGenericCredential(L"")},
        {"write with empty name", !writeGenericCredential(L"", L"user", u"secret")},
        {"delete with empty name", !deleteGenericCredential(L"")},
        {"read with too long name",
         !readGenericCredential(std::wstring(CRED_MAX_GENERIC_TARGET_NAME_LENGTH + 1, L'x'))},
        {"write with too long user name",
         !writeGenericCredential(target, std::wstring(CRED_MAX_USERNAME_LENGTH + 1, L'u'), u"s")},
        {"write of a too long secret",
         !writeGenericCredential(target, L"user",
                                 std::u16string(CRED_MAX_CREDENTIAL_BLOB_SIZE / sizeof(char16_t) + 1, u's'))},
    };
    for (const auto& c : cases)
        check(c.refused, std::string("credential refuses: ") + c.name);
    // Clears the target in case a refused write stored something anyway.
    removeRaw(target);
}

// Written by something else with an odd byte count: not UTF-16, so refused rather than cut short.
void credentialNotText() {
    // The credential is written directly through CredWriteW with a 3-byte blob, which cannot be
    // made of whole UTF-16 code units.
    const std::wstring target = kTargetPrefix + L"odd";
    // TargetName is a non-const pointer in CREDENTIALW, so it points into a mutable copy of the
    // target.
    std::wstring targetName = target;
    char bytes[] = {'a', 'b', 'c'};
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = targetName.data();
    credential.CredentialBlobSize = sizeof bytes;
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(bytes);
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // If the store refuses this setup, the case is reported as a setup failure and skipped rather
    // than counted as a refusal by the wrapper.
    if (!CredWriteW(&credential, 0)) {
        check(false, "credential of odd size setup",
              "CredWriteW failed with " + std::to_string(GetLastError()));
        return;
    }
    const auto read = readGenericCredential(target);
    check(!read, "credential of odd size is refused", read ? shown(*read) : "");
    removeRaw(target);
}

// Where the installer records its language: HKCU\Software\{publisher}\{product}, value "Installer Language".
const std::wstring kInstallerKey = L"Software\\Tarnwick Wrapper Test\\Tarnwick";
const std::wstring kInstallerValue = L"Installer Language";

// Lays out text as REG_SZ data in the registry, as wchar_t units in bytes, with room for a
// terminator when asked. The vector starts zeroed, so the terminator needs no write. For example,
// L"1025" with a terminator gives 5 units, 10 bytes, the last two zero.
std::vector<BYTE> bytesOf(std::wstring_view text, bool terminated) {
    std::vector<BYTE> bytes((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t), 0);
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(wchar_t));
    return bytes;
}

// Each case starts with the key deleted, builds it if needed with a neighbouring value and the
// value under test, and then reads through the wrapper. Only REG_SZ yields text, whether stored
// with or without its terminator, empty, non-ASCII or 5000 units long. A DWORD, expandable text, a
// missing value and a missing key all yield none.
void registryReads() {
    struct Case {
        const char* name;
        bool keyExists;
        std::optional<DWORD> type; // none: the value is not written
        std::vector<BYTE> data;
        std::optional<std::wstring> expected;
    };
    const DWORD number = 1025;
    // The DWORD's own bytes in memory, which is the form RegSetValueExW takes for REG_DWORD data.
    const std::vector<BYTE> numberBytes(reinterpret_cast<const BYTE*>(&number),
                                        reinterpret_cast<const BYTE*>(&number) + sizeof number);
    const std::wstring longText(5000, L'7');
    const Case cases[] = {
        {"arabic", true, REG_SZ, bytesOf(L"1025", true), L"1025"},
        {"english", true, REG_SZ, bytesOf(L"1033", true), L"1033"},
        {"stored without terminator", true, REG_SZ, bytesOf(L"3073", false), L"3073"},
        {"empty string", true, REG_SZ, bytesOf(L"", true), L""},
        {"non-ASCII text", true, REG_SZ, bytesOf(L"عربي 🙂", true), L"عربي 🙂"},
        {"long text", true, REG_SZ, bytesOf(longText, true), longText},
        {"number instead of text", true, REG_DWORD, numberBytes, std::nullopt},
        {"expandable text", true, REG_EXPAND_SZ, bytesOf(L"1025", true), std::nullopt},
        {"missing value", true, std::nullopt, {}, std::nullopt},
        {"missing key", false, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("registry read [") + c.name + "]";
        RegDeleteTreeW(HKEY_CURRENT_USER, kInstallerKey.c_str());
        if (c.keyExists) {
            HKEY key = nullptr;
            // Each step runs only if the one before succeeded, so status ends as the first
            // failure. The key is closed whenever it was opened, whatever happened after.
            LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kInstallerKey.c_str(), 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr);
            // Another value beside it, so "missing value" is not just an empty key.
            const auto other = bytesOf(L"1033", true);
            if (status == ERROR_SUCCESS)
                status =
                    RegSetValueExW(key, L"Other", 0, REG_SZ, other.data(), static_cast<DWORD>(other.size()));
            if (status == ERROR_SUCCESS && c.type)
                status = RegSetValueExW(key, kInstallerValue.c_str(), 0, *c.type, c.data.data(),
                                        static_cast<DWORD>(c.data.size()));
            if (key != nullptr)
                RegCloseKey(key);
            // A setup failure is counted once and the read is skipped, since its outcome would say
            // nothing about the wrapper.
            if (status != ERROR_SUCCESS) {
                check(false, name + " setup", "registry write failed with " + std::to_string(status));
                continue;
            }
        }
        const auto read = readCurrentUserString(kInstallerKey, kInstallerValue);
        // Comparing the optionals checks both presence and content, so an empty string is never
        // taken for a missing value.
        check(read == c.expected, name, shown(read) + ", expected " + shown(c.expected));
    }
    // The product key and its subtree go first, then the now empty test publisher key, because
    // RegDeleteKeyW does not remove a key that still has subkeys.
    RegDeleteTreeW(HKEY_CURRENT_USER, kInstallerKey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tarnwick Wrapper Test");
}

} // namespace

// Runs every group in turn, prints the tallies, and returns 1 when any check failed.
int main() {
    // Plain "\n" line ends: the output is mostly read through Wine on Linux.
    _setmode(_fileno(stdout), _O_BINARY);

    credentialRoundTrips();
    credentialReplaces();
    credentialMissing();
    credentialRefusals();
    credentialNotText();
    registryReads();

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
