// SPDX-License-Identifier: MIT
#include "devservice/api/ApiCall.h"

#include "devservice/core/Time.h"
#include "devservice/domain/JsonCheck.h"

namespace tarnwick::devservice::api {

Result<QUuid> ApiCall::id(const QString& name, const QString& notFoundCode) const {
    // Anything parseId rejects answers with notFoundCode, so a malformed id is refused like an
    // unknown one.
    const auto parsed = parseId(m_params.value(name));
    if (!parsed)
        return fail(notFoundCode);
    return *parsed;
}

QString ApiCall::bearerToken() const {
    const QByteArray header = m_request.header("authorization").trimmed();
    // The scheme is matched case-insensitively over the first seven bytes including the space:
    // "Bearer abc" gives "abc", while "Basic abc" or a bare "Bearer" gives empty.
    if (header.size() < 7 || QByteArrayView(header).first(7).compare("bearer ", Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromLatin1(header.mid(7).trimmed());
}

Result<QJsonObject> ApiCall::body(bool emptyIsObject) const {
    return parseObjectBody(m_request.body, emptyIsObject);
}

QString ApiCall::peerAddress() const {
    QHostAddress peer = m_request.peer;
    bool mapped = false;
    const QHostAddress v4(peer.toIPv4Address(&mapped));
    // An IPv4 or IPv4-mapped IPv6 peer comes out in dotted IPv4 form; any other IPv6 peer is shown
    // as it is.
    return mapped ? v4.toString() : peer.toString();
}

} // namespace tarnwick::devservice::api
