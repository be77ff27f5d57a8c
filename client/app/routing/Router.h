// SPDX-License-Identifier: MIT
#pragma once

#include "app/routing/Routes.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

/// A window's current route: navigation with a history, guards applied on every change
/// (redirects replace the entry), and what the view should show.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString routeKey READ routeKey NOTIFY changed)
    Q_PROPERTY(QVariantMap params READ params NOTIFY changed)
    Q_PROPERTY(QString placeholderTitle READ placeholderTitle NOTIFY changed)
    Q_PROPERTY(bool showSplash READ showSplash NOTIFY changed)
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
    Q_PROPERTY(QString from READ from NOTIFY changed)
    Q_PROPERTY(bool authLayout READ authLayout NOTIFY changed)
    Q_PROPERTY(QUrl pageSource READ pageSource NOTIFY changed)
    Q_PROPERTY(bool pageFillsArea READ pageFillsArea NOTIFY changed)

public:
    explicit Router(QString initialPath, SessionStatus account = SessionStatus::Unauthenticated,
                    QObject* parent = nullptr);
    /// The window's router, starting at the window's route and following its account session.
    static Router* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString path() const { return m_match.path; }
    QString routeKey() const { return m_match.route ? m_match.route->key : QString(); }
    QVariantMap params() const { return m_match.params; }
    QString placeholderTitle() const { return m_match.route ? m_match.route->placeholderTitle : QString(); }
    bool showSplash() const { return m_splash; }
    bool notFound() const { return !m_match.route; }
    QString from() const { return m_from; }
    bool authLayout() const { return m_match.route && m_match.route->layout == RouteLayout::Auth; }
    QUrl pageSource() const { return tarnwick::pageSource(m_match); }
    bool pageFillsArea() const { return tarnwick::pageFillsArea(m_match); }
    const QStringList& history() const { return m_history; }

    /// Whether the page with this source fills the content area (see pageFillsArea).
    Q_INVOKABLE bool fillsArea(const QUrl& page) const { return tarnwick::pageFillsArea(page); }

    Q_INVOKABLE void navigate(const QString& path, bool replace = false);
    Q_INVOKABLE void back();

    /// Inputs of the guards; a change re-checks the current route.
    void setAccountStatus(SessionStatus state);
    void setActiveRoomId(std::optional<QString> roomId);

signals:
    void changed();

private:
    void settle(QString path, bool replace, QString from);

    SessionStatus m_account;
    std::optional<QString> m_activeRoomId;
    RouteMatch m_match;
    QStringList m_history;
    QString m_from;
    bool m_splash = false;
};

} // namespace tarnwick
