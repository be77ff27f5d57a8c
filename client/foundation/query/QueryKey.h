// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <initializer_list>
#include <optional>

namespace tarnwick {

/// A cached query's identity: a JSON list such as ["rooms", "list", {"zone": "featured"}].
using QueryKey = QJsonArray;

/// One text per key, equal exactly when the keys are equal as JSON (object members are sorted).
QString keyHash(const QueryKey& key);

/// True when `key` begins with the elements of `prefix`, compared one by one as JSON values.
/// The empty prefix matches every key; a prefix longer than the key matches none.
bool keyStartsWith(const QueryKey& key, const QueryKey& prefix);

/// Builds the keys of one feature from its root word, so related keys share a prefix.
class QueryKeys {
public:
    explicit QueryKeys(QString root)
        : m_root(std::move(root)) {}

    /// [root]
    QueryKey all() const;
    /// [root, "list"] or [root, "list", params]
    QueryKey list(const std::optional<QJsonObject>& params = std::nullopt) const;
    /// [root, "detail", id]
    QueryKey detail(const QJsonValue& id) const;
    /// [root, parts…]
    QueryKey scope(std::initializer_list<QJsonValue> parts) const;

private:
    QString m_root;
};

} // namespace tarnwick
