// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QVariant>
#include <memory>
#include <type_traits>
#include <utility>

namespace tarnwick {

/// One decoded answer as the query cache holds it: a shared, immutable record of any type, with
/// the type it was made from. Copies share the record; a changed answer is a new value, so
/// observers tell changes apart by identity without comparing records.
class QueryValue {
public:
    /// No answer.
    QueryValue() = default;

    template <class T> static QueryValue of(T record) {
        using Held = std::remove_cvref_t<T>;
        return QueryValue(std::make_shared<const Held>(std::move(record)), QMetaType::fromType<Held>());
    }

    explicit operator bool() const { return m_record != nullptr; }
    QMetaType type() const { return m_type; }

    /// The record, or null when there is none or it is of another type.
    template <class T> const T* get() const {
        return m_record && m_type == QMetaType::fromType<T>() ? static_cast<const T*>(m_record.get())
                                                              : nullptr;
    }
    /// The record kept alive by the caller, or null as for `get`.
    template <class T> std::shared_ptr<const T> share() const {
        const T* record = get<T>();
        return record ? std::shared_ptr<const T>(m_record, record) : nullptr;
    }

    /// A copy of the record for QML: JSON values and gadgets read as themselves there, other
    /// records are opaque (views read those through their view-model).
    QVariant toVariant() const { return m_record ? QVariant(m_type, m_record.get()) : QVariant(); }

    /// The same record, not merely an equal one.
    friend bool operator==(const QueryValue& a, const QueryValue& b) { return a.m_record == b.m_record; }

private:
    QueryValue(std::shared_ptr<const void> record, QMetaType type)
        : m_record(std::move(record))
        , m_type(type) {}

    std::shared_ptr<const void> m_record;
    QMetaType m_type;
};

} // namespace tarnwick
