// SPDX-License-Identifier: MIT
#pragma once

#include "foundation/errors/Failure.h"
#include "foundation/timing/Timer.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace tarnwick {

class Translator;

/// A button of a question toast: its label and what choosing it does.
struct ToastChoice {
    QString label;
    std::function<void()> onChoose;
};

/// The window's notifications, oldest first; the toast area shows them at the bottom right.
/// Ordinary toasts end themselves after `kShowTime`; questions stay until answered or dismissed.
///
/// Roles: toastId (Qt::UserRole, text), tone (Tone), title, description, actionLabel and
/// cancelLabel (empty unless a question), stays (bool, true for questions).
class ToastQueue : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Tone { Success, Info, Warning, Error, Question };
    Q_ENUM(Tone)

    enum Role {
        IdRole = Qt::UserRole,
        ToneRole,
        TitleRole,
        DescriptionRole,
        ActionLabelRole,
        CancelLabelRole,
        StaysRole,
    };

    static constexpr std::chrono::milliseconds kShowTime{4000};
    /// More ordinary toasts than this push out the oldest ordinary one.
    static constexpr int kMaxOrdinary = 5;
    /// The error title when none is given; fixed English in every language.
    static QString defaultErrorTitle() { return QStringLiteral("Something went wrong"); }

    ToastQueue(const Translator& translator, Scheduler& scheduler, QObject* parent = nullptr);
    ~ToastQueue() override;
    static ToastQueue* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    Q_INVOKABLE QString success(const QString& title, const QString& description = QString());
    Q_INVOKABLE QString info(const QString& title, const QString& description = QString());
    Q_INVOKABLE QString warning(const QString& title, const QString& description = QString());
    Q_INVOKABLE QString error(const QString& title, const QString& description = QString());

    /// Normalizes the failure and shows it as an error toast with the record's message; shows
    /// nothing for kind canceled. Answers the toast's id when one was shown.
    std::optional<QString> fromError(const Failure& failure,
                                     const std::optional<QString>& title = std::nullopt);

    /// A question that stays until a button is chosen or it is dismissed. An existing toast with
    /// the same id is replaced in place.
    void ask(const QString& id, const QString& title, ToastChoice action, ToastChoice cancel);

    /// Removes the toast without running any choice.
    Q_INVOKABLE void dismiss(const QString& id);
    /// Removes a question and runs its action.
    Q_INVOKABLE void choose(const QString& id);
    /// Removes a question and runs its cancel choice.
    Q_INVOKABLE void decline(const QString& id);

    int count() const { return static_cast<int>(m_toasts.size()); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Toast {
        QString id;
        Tone tone = Tone::Info;
        QString title;
        QString description;
        std::optional<ToastChoice> action;
        std::optional<ToastChoice> cancel;
        Timer timer;
    };

    QString show(Tone tone, const QString& title, const QString& description);
    void append(Toast toast);
    std::optional<Toast> take(const QString& id);
    std::optional<std::size_t> indexOf(const QString& id) const;
    void trimOrdinary();

    const Translator& m_translator;
    Scheduler& m_scheduler;
    std::vector<Toast> m_toasts;
    quint64 m_nextId = 0;
};

} // namespace tarnwick
