// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/native/LinkOpener.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class WindowContext;

/// What the main window's toolbar menu does: theme, language, the pricing page, refresh, the sales room.
class ShellActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString aboutText READ aboutText NOTIFY aboutTextChanged)
    Q_PROPERTY(QString productName READ productName CONSTANT)

public:
    ShellActions(WindowContext& context, LinkOpener opener, QObject* parent);
    static ShellActions* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// Switches between the light and dark theme ("system" counts as light here).
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void setLanguage(const QString& code);
    /// Opens the pricing page; an error toast when that fails.
    Q_INVOKABLE void buyService();
    /// Empties the window's query cache and asks for the shell to be built afresh, as a reload would.
    Q_INVOKABLE void refresh();
    /// Starts joining the sales room (openJoin), or tells the user it is not available.
    Q_INVOKABLE void openSalesRoom();

    /// The about dialog's selectable block: name and tagline, version, web address, support address.
    QString aboutText() const;
    QString productName() const;

signals:
    void aboutTextChanged();
    void reloadRequested();

private:
    WindowContext& m_context;
    LinkOpener m_opener;
};

} // namespace tarnwick
