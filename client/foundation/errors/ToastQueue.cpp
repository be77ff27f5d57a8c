// SPDX-License-Identifier: MIT
#include "foundation/errors/ToastQueue.h"

#include "foundation/context/WindowContext.h"
#include "foundation/errors/Normalize.h"

#include <QQmlEngine>
#include <algorithm>

namespace tarnwick {

// Only references are held, so the translator and scheduler must outlive the queue.
ToastQueue::ToastQueue(const Translator& translator, Scheduler& scheduler, QObject* parent)
    : QAbstractListModel(parent)
    , m_translator(translator)
    , m_scheduler(scheduler) {
}

ToastQueue::~ToastQueue() = default;

// Returns the queue held by the engine's window context rather than creating one.
ToastQueue* ToastQueue::create(QQmlEngine* engine, QJSEngine*) {
    return &WindowContext::of(engine).toasts();
}

QString ToastQueue::success(const QString& title, const QString& description) {
    return show(Tone::Success, title, description);
}

QString ToastQueue::info(const QString& title, const QString& description) {
    return show(Tone::Info, title, description);
}

QString ToastQueue::warning(const QString& title, const QString& description) {
    return show(Tone::Warning, title, description);
}

QString ToastQueue::error(const QString& title, const QString& description) {
    return show(Tone::Error, title, description);
}

// A cancelled operation shows nothing and answers none. Every other kind becomes an error toast
// with the normalized message.
std::optional<QString> ToastQueue::fromError(const Failure& failure, const std::optional<QString>& title) {
    const AppError record = normalize(failure, m_translator);
    if (record.kind == ErrorKind::Canceled)
        return std::nullopt;
    return show(Tone::Error, title.value_or(defaultErrorTitle()), record.message);
}

// A question gets no timer, which is why it stays.
void ToastQueue::ask(const QString& id, const QString& title, ToastChoice action, ToastChoice cancel) {
    Toast toast{.id = id,
                .tone = Tone::Question,
                .title = title,
                .description = QString(),
                .action = std::move(action),
                .cancel = std::move(cancel),
                .timer = {}};
    // Replacement keeps the row's position and the count. The old toast's choices are dropped
    // without running.
    if (const auto index = indexOf(id)) {
        m_toasts[*index] = std::move(toast);
        const QModelIndex changed = this->index(static_cast<int>(*index));
        emit dataChanged(changed, changed);
        return;
    }
    append(std::move(toast));
}

void ToastQueue::dismiss(const QString& id) {
    take(id);
}

void ToastQueue::choose(const QString& id) {
    // Removed first, so the callback may show new toasts.
    if (auto toast = take(id); toast && toast->action && toast->action->onChoose)
        toast->action->onChoose();
}

void ToastQueue::decline(const QString& id) {
    // The same order as `choose`: the toast is removed before its cancel choice runs.
    if (auto toast = take(id); toast && toast->cancel && toast->cancel->onChoose)
        toast->cancel->onChoose();
}

// The list is flat: only the invalid root parent has rows.
int ToastQueue::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ToastQueue::data(const QModelIndex& index, int role) const {
    // This rejects rows outside the list and indexes with a parent before indexing the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Toast& toast = m_toasts[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return toast.id;
    case ToneRole:
        return QVariant::fromValue(toast.tone);
    case TitleRole:
    case Qt::DisplayRole:
        return toast.title;
    case DescriptionRole:
        return toast.description;
    case ActionLabelRole:
        return toast.action ? toast.action->label : QString();
    case CancelLabelRole:
        return toast.cancel ? toast.cancel->label : QString();
    case StaysRole:
        return toast.tone == Tone::Question;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastQueue::roleNames() const {
    return {{IdRole, "toastId"},
            {ToneRole, "tone"},
            {TitleRole, "title"},
            {DescriptionRole, "description"},
            {ActionLabelRole, "actionLabel"},
            {CancelLabelRole, "cancelLabel"},
            {StaysRole, "stays"}};
}

QString ToastQueue::show(Tone tone, const QString& title, const QString& description) {
    // Ids count up from "toast-1" and are never reused within one queue.
    const QString id = QStringLiteral("toast-%1").arg(++m_nextId);
    Toast toast;
    toast.id = id;
    toast.tone = tone;
    toast.title = title;
    toast.description = description;
    // The timer captures the id, not the row, because rows shift as others leave. A toast already
    // removed makes `take` find nothing.
    toast.timer.start(m_scheduler, kShowTime, [this, id] { take(id); });
    append(std::move(toast));
    // Trimming runs after the append, so the new toast is counted. Being newest, it is never the
    // one pushed out.
    trimOrdinary();
    return id;
}

void ToastQueue::append(Toast toast) {
    const int row = count();
    // The insert is wrapped in begin/end so attached views learn of the new last row.
    beginInsertRows(QModelIndex(), row, row);
    m_toasts.push_back(std::move(toast));
    endInsertRows();
    emit countChanged();
}

std::optional<ToastQueue::Toast> ToastQueue::take(const QString& id) {
    const auto index = indexOf(id);
    if (!index)
        return std::nullopt;
    const int row = static_cast<int>(*index);
    beginRemoveRows(QModelIndex(), row, row);
    // The toast is moved out before the erase so it can be handed back. Callers then run its
    // choice once the model no longer lists it.
    Toast toast = std::move(m_toasts[*index]);
    m_toasts.erase(m_toasts.begin() + row);
    endRemoveRows();
    toast.timer.reset();
    emit countChanged();
    return toast;
}

std::optional<std::size_t> ToastQueue::indexOf(const QString& id) const {
    const auto it = std::ranges::find(m_toasts, id, &Toast::id);
    if (it == m_toasts.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - m_toasts.begin());
}

void ToastQueue::trimOrdinary() {
    const auto ordinary = [](const Toast& toast) {
        return toast.tone != Tone::Question;
    };
    // Example: six ordinary toasts and two questions remove the oldest ordinary one, leaving five.
    // Questions are never removed here.
    while (std::ranges::count_if(m_toasts, ordinary) > kMaxOrdinary) {
        const QString oldest = std::ranges::find_if(m_toasts, ordinary)->id;
        take(oldest);
    }
}

} // namespace tarnwick
