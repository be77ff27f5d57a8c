// SPDX-License-Identifier: MIT
#include "media/livekit/FfiLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tarnwick::media::livekit {

// The platform's shared-library name; used both for the program-folder candidate and in the cause
// when nothing loads.
QString FfiLibrary::fileName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("livekit_ffi.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("liblivekit_ffi.dylib");
#else
    return QStringLiteral("liblivekit_ffi.so");
#endif
}

// The environment variable comes first, so an explicit path wins over the bundled copy; an empty
// or unset variable adds nothing. The program folder is added only when an application object
// exists, since applicationDirPath needs one.
QStringList FfiLibrary::candidates() {
    QStringList paths;
    if (const QString fromEnvironment = qEnvironmentVariable(pathVariable); !fromEnvironment.isEmpty())
        paths << fromEnvironment;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(fileName());
#ifdef TARNWICK_LIVEKIT_FFI_DEV_DIR
    paths << QDir(QStringLiteral(TARNWICK_LIVEKIT_FFI_DEV_DIR)).filePath(fileName());
#endif
    return paths;
}

// Tries each path in order and collects one reason per failure; the first library that loads and
// exports all four functions is returned. A library that lacks any of them is unloaded before the
// next path is tried.
Result<std::unique_ptr<FfiLibrary>> FfiLibrary::load(const QStringList& paths) {
    QStringList problems;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) {
            problems << path + QStringLiteral(": not found");
            continue;
        }
        std::unique_ptr<FfiLibrary> library(new FfiLibrary);
        // An absolute path: the library is taken from there, never from the system's search path.
        library->m_library.setFileName(QFileInfo(path).absoluteFilePath());
        if (!library->m_library.load()) {
            problems << path + QStringLiteral(": ") + library->m_library.errorString();
            continue;
        }
        auto& f = library->m_functions;
        f.initialize =
            reinterpret_cast<decltype(f.initialize)>(library->m_library.resolve("livekit_ffi_initialize"));
        f.request = reinterpret_cast<decltype(f.request)>(library->m_library.resolve("livekit_ffi_request"));
        f.dropHandle =
            reinterpret_cast<decltype(f.dropHandle)>(library->m_library.resolve("livekit_ffi_drop_handle"));
        f.dispose = reinterpret_cast<decltype(f.dispose)>(library->m_library.resolve("livekit_ffi_dispose"));
        if (!f.initialize || !f.request || !f.dropHandle || !f.dispose) {
            problems << path + QStringLiteral(": not the LiveKit engine (functions missing)");
            library->m_library.unload();
            continue;
        }
        return library;
    }
    AppError error = AppError::make(ErrorKind::Native, QStringLiteral("The voice engine is not installed."),
                                    QStringLiteral("MEDIA_ENGINE_MISSING"));
    // For example: "liblivekit_ffi.so not loaded: /opt/a: not found; /opt/b: not the LiveKit
    // engine (functions missing)". An empty candidate list gives "no place to look".
    error.cause =
        QStringLiteral("%1 not loaded: %2")
            .arg(fileName(), problems.isEmpty() ? QStringLiteral("no place to look") : problems.join(u"; "));
    return std::unexpected(error);
}

} // namespace tarnwick::media::livekit
