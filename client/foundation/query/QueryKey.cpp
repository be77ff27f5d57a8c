// SPDX-License-Identifier: MIT
#include "foundation/query/QueryKey.h"

#include <QJsonDocument>

namespace tarnwick {

// For example, the key ["rooms","list"] gives the text ["rooms","list"] with no whitespace.
QString keyHash(const QueryKey& key) {
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

// For example, the key ["rooms","detail",7] starts with ["rooms"]. It does not start with
// ["rooms","list"], because the elements at index 1 differ.
bool keyStartsWith(const QueryKey& key, const QueryKey& prefix) {
    if (prefix.size() > key.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (key.at(i) != prefix.at(i))
            return false;
    }
    return true;
}

QueryKey QueryKeys::all() const {
    return QueryKey{m_root};
}

// Without params, the key is the prefix of every params variant, so invalidating it covers all of
// them.
QueryKey QueryKeys::list(const std::optional<QJsonObject>& params) const {
    QueryKey key{m_root, QStringLiteral("list")};
    if (params)
        key.append(*params);
    return key;
}

QueryKey QueryKeys::detail(const QJsonValue& id) const {
    return QueryKey{m_root, QStringLiteral("detail"), id};
}

QueryKey QueryKeys::scope(std::initializer_list<QJsonValue> parts) const {
    QueryKey key{m_root};
    for (const QJsonValue& part : parts)
        key.append(part);
    return key;
}

} // namespace tarnwick
