// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/AppError.h"

#include <QLibrary>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnwick::media::livekit {

/// The engine's C interface. The header shipped with the library is older than it and declares
/// only two of these, so they are declared here.
struct FfiFunctions {
    using Callback = void (*)(const std::uint8_t* data, std::size_t size);
    void (*initialize)(Callback callback, bool captureLogs, const char* sdk,
                       const char* sdkVersion) = nullptr;
    std::uint64_t (*request)(const std::uint8_t* data, std::size_t size, const std::uint8_t** response,
                             std::size_t* responseSize) = nullptr;
    bool (*dropHandle)(std::uint64_t handle) = nullptr;
    void (*dispose)() = nullptr;
};

/// The engine library loaded at run time, so the program starts (and says why voice is missing)
/// without it.
class FfiLibrary {
public:
    /// The environment variable that names the library file, for trying another build of it.
    static constexpr auto pathVariable = "TARNWICK_LIVEKIT_FFI";

    /// The library's file name on this platform.
    static QString fileName();
    /// Where it is looked for, in order: the environment variable's path, the program's folder, and
    /// for development builds the tools folder the build used.
    static QStringList candidates();

    /// Loads the first candidate that has all four functions; the error names what was tried.
    static Result<std::unique_ptr<FfiLibrary>> load(const QStringList& paths = candidates());

    const FfiFunctions& functions() const { return m_functions; }
    QString path() const { return m_library.fileName(); }

private:
    FfiLibrary() = default;

    QLibrary m_library;
    FfiFunctions m_functions;
};

} // namespace tarnwick::media::livekit
