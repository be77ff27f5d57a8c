// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnwick {

/// Whether the chat list follows new entries: only while the reader is at the bottom, which each
/// scroll by the user decides (less than 40 pixels left below the visible part). Selecting a tab
/// puts the reader at the bottom again.
class ScrollFollow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool atBottom READ atBottom NOTIFY atBottomChanged)

public:
    static constexpr qreal kSlack = 40;

    using QObject::QObject;

    bool atBottom() const { return m_atBottom; }
    /// The user scrolled; `below` is how much of the list lies under the visible part.
    Q_INVOKABLE void scrolled(qreal below);
    Q_INVOKABLE void tabSelected();

signals:
    void atBottomChanged();

private:
    void set(bool atBottom);

    bool m_atBottom = true;
};

} // namespace tarnwick
