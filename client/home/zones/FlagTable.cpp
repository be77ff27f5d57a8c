// SPDX-License-Identifier: MIT
#include "home/zones/FlagTable.h"

#include <QFile>
#include <algorithm>

namespace tarnwick {
namespace {

// Codes come from the service; only letters and hyphens may become a resource path.
bool isCodeShaped(QStringView code) {
    return !code.isEmpty() &&
           std::ranges::all_of(code, [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'-'; });
}

QString resourcePath(QStringView code) {
    QString path = QStringLiteral(":/tarnwick/flags/");
    path += code;
    path += QStringLiteral(".svg");
    return path;
}

} // namespace

bool hasFlag(QStringView code) {
    return isCodeShaped(code) && QFile::exists(resourcePath(code));
}

QUrl flagUrl(QStringView code) {
    return QUrl(QStringLiteral("qrc") + resourcePath(code));
}

} // namespace tarnwick
