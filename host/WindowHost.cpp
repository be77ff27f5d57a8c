// SPDX-License-Identifier: MIT
#include "host/WindowHost.h"

#include "controls/emoji/EmojiImageProvider.h"
#include "foundation/query/CacheTriggers.h"

#include <QScreen>
#include <QTimer>

#ifdef Q_OS_WIN
#include "host/windows/WindowShadow.h"
#endif

namespace tarnwick {
namespace {

// Copies the environment with its windows field pointing at this host; the constructor calls it
// while *this is still being built, so it only stores the address.
AppEnvironment withWindowSystem(AppEnvironment environment, WindowSystem& system) {
    environment.windows = &system;
    return environment;
}

QString noWindow(const QString& label) {
    return QStringLiteral("No window labelled %1").arg(label);
}

/// Builds the views a window loads asynchronously in slices of about a frame, back to back, with
/// the window's events handled in between. The window's own controller builds for a third of a
/// frame and then waits, so the first screen took about three times its building time.
class SliceIncubator : public QQmlIncubationController {
public:
    // The single-shot zero-interval timer runs each slice from the event loop; the callback
    // restarts it while objects remain, so 16 ms slices of building alternate with event handling
    // until the count reaches 0.
    SliceIncubator() {
        m_next.setSingleShot(true);
        m_next.setInterval(0);
        QObject::connect(&m_next, &QTimer::timeout, [this] {
            incubateFor(kSliceMs);
            if (incubatingObjectCount() > 0)
                m_next.start();
        });
    }

protected:
    // The isActive check keeps at most one slice pending when the count changes again before the
    // timer fires.
    void incubatingObjectCountChanged(int count) override {
        if (count > 0 && !m_next.isActive())
            m_next.start();
    }

private:
    // 16 ms is about one frame at 60 Hz.
    static constexpr int kSliceMs = 16;
    QTimer m_next;
};

/// Sizes, flags, owner and place from the options; the page itself sets nothing of this.
void shape(QQuickWindow& window, const WindowOptions& options, QQuickWindow* owner) {
    window.setTitle(options.title);
    window.resize(options.size);
    window.setMinimumSize(options.minimumSize);
    // A window that is not resizable gets its own size as maximum, so it cannot grow past it.
    if (!options.resizable)
        window.setMaximumSize(options.size);
    // An owned window is a tool window of its owner: no taskbar entry, no maximize.
    window.setFlags(owner ? Qt::Tool | Qt::FramelessWindowHint : Qt::Window | Qt::FramelessWindowHint);
    window.setTransientParent(owner);
    // Without a position the window is centred, using the size that resize gave it above.
    if (options.position)
        window.setPosition(*options.position);
    else
        centreOnScreen(window);
}

/// What the table page's chrome needs to know: which title-bar buttons it draws and whether
/// its edges resize the window.
QVariantMap chromeProperties(const WindowOptions& options) {
    // canMaximize is false for an owned window even when its buttons include Maximize, matching
    // control, which ignores ToggleMaximize for owned windows.
    return {
        {QStringLiteral("canMinimize"), options.buttons.testFlag(TitleButton::Minimize)},
        {QStringLiteral("canMaximize"), options.buttons.testFlag(TitleButton::Maximize) && !options.owner},
        {QStringLiteral("minimizeHides"), options.minimizeHides},
        {QStringLiteral("resizable"), options.resizable},
    };
}

} // namespace

WindowHost::WindowHost(const AppEnvironment& environment, QObject* parent)
    : QObject(parent)
    , m_environment(withWindowSystem(environment, *this)) {
}

WindowHost::~WindowHost() {
    // Pages go before the channel they listen on.
    m_windows.clear();
}

// Builds the context, engine and root window in order: the context boots and is attached, and the
// slice incubator and chrome properties are set before load so the root is created with them. On
// failure the partly built window is freed on return and m_windows is unchanged.
std::expected<OpenWindow*, QString> WindowHost::boot(const WindowEntry& entry, const QString& label,
                                                     const WindowOptions& options) {
    auto open = std::make_unique<OpenWindow>();
    open->options = options;
    open->context = std::make_unique<WindowContext>(m_environment, label, options.route);
    open->context->boot();

    open->engine = std::make_unique<QQmlApplicationEngine>();
    open->incubator = std::make_unique<SliceIncubator>();
    open->engine->setIncubationController(open->incubator.get());
    open->context->attachTo(*open->engine);
    // Chat text shows emoji as image://emoji/... pictures; the engine owns its provider.
    open->engine->addImageProvider(QStringLiteral("emoji"), new EmojiImageProvider(m_emojiImages));
    open->engine->setInitialProperties(chromeProperties(options));
    open->engine->load(QUrl(entry.frame.toString()));
    const auto roots = open->engine->rootObjects();
    // Only a QQuickWindow as first root counts; an empty load or a root of another type gives the
    // error below.
    open->window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!open->window)
        return std::unexpected(QStringLiteral("The page of window %1 did not load").arg(label));
#ifdef Q_OS_WIN
    // Without a system frame Windows draws no shadow unless asked.
    win::enableFramelessShadow(reinterpret_cast<void*>(open->window->winId()));
#endif
    // The filter lets eventFilter see each Close event of this window.
    open->window->installEventFilter(this);
    WindowService& service = open->context->windows();
    // Width and height changes both feed the same resized slot.
    connect(open->window, &QWindow::widthChanged, &service, &WindowService::resized);
    connect(open->window, &QWindow::heightChanged, &service, &WindowService::resized);
    // Refetch intervals pause while the window is hidden or minimized.
    followWindow(open->context->queryCache(), *open->window);
    // Added only once loading succeeded, so find never returns a window without a root; the
    // returned pointer stays owned by m_windows.
    m_windows.push_back(std::move(open));
    return m_windows.back().get();
}

// Runs after the window is shaped, and in create after it is shown; the step comes from the table
// entry.
void WindowHost::runBootStep(const WindowEntry& entry, WindowContext& context) {
    switch (entry.boot) {
    case BootStep::AnswerWindows:
        context.roomHandover().start();
        break;
    case BootStep::AskForSession:
        context.page().start();
        break;
    }
}

// Builds the main window under kMainLabel with no owner and leaves it hidden for the caller to
// show; a load failure gives null.
QQuickWindow* WindowHost::createMain(const QString& title) {
    const WindowEntry& entry = windowEntry(WindowKind::Main);
    const WindowOptions options = WindowOptions::forWindow({WindowKind::Main, {}}, title);
    const auto open = boot(entry, kMainLabel, options);
    if (!open)
        return nullptr;
    shape(*(*open)->window, options, nullptr);
    runBootStep(entry, *(*open)->context);
    return (*open)->window;
}

// Checks come before anything is built: a label already in use, an owner label that is not open,
// or a route parseRoute rejects each returns an error. Then the window is booted, shaped under its
// owner, shown and activated, and its boot step runs last.
HostResult<void> WindowHost::create(const QString& label, const WindowOptions& options) {
    if (find(label))
        return std::unexpected(QStringLiteral("A window labelled %1 already exists").arg(label));
    QQuickWindow* owner = nullptr;
    if (options.owner) {
        const OpenWindow* owning = find(*options.owner);
        if (!owning)
            return std::unexpected(noWindow(*options.owner));
        owner = owning->window;
    }
    const std::optional<WindowAddress> address = parseRoute(options.route);
    if (!address)
        return std::unexpected(QStringLiteral("No window of the table has the route %1").arg(options.route));
    const WindowEntry& entry = windowEntry(address->kind);
    const auto open = boot(entry, label, options);
    if (!open)
        return std::unexpected(open.error());
    QQuickWindow& window = *(*open)->window;
    shape(window, options, owner);
    window.show();
    window.requestActivate();
    runBootStep(entry, *(*open)->context);
    return {};
}

// Linear search returning the first window with the label.
OpenWindow* WindowHost::find(const QString& label) {
    for (const auto& open : m_windows) {
        if (open->context->label() == label)
            return open.get();
    }
    return nullptr;
}

HostResult<QQuickWindow*> WindowHost::windowOf(const QString& label) {
    const OpenWindow* open = find(label);
    if (!open)
        return std::unexpected(noWindow(label));
    return open->window;
}

// An unknown label is not an error here: it returns false. A minimized window is restored before
// being shown, raised and activated.
HostResult<bool> WindowHost::bringForward(const QString& label) {
    const OpenWindow* open = find(label);
    if (!open)
        return false;
    if (open->window->visibility() == QWindow::Minimized)
        open->window->showNormal();
    open->window->show();
    open->window->raise();
    open->window->requestActivate();
    return true;
}

// An unknown label succeeds without doing anything, so a second destroy is harmless. The window
// leaves m_windows at once, freeing its label, but its OpenWindow moves into a shared_ptr that the
// queued empty lambda keeps until the event loop runs and drops it.
HostResult<void> WindowHost::destroy(const QString& label) {
    const auto found =
        std::ranges::find(m_windows, label, [](const auto& open) { return open->context->label(); });
    if (found == m_windows.end())
        return {};
    std::shared_ptr<OpenWindow> closing(std::move(*found));
    m_windows.erase(found);
    // The filter goes first so the hidden window no longer reaches eventFilter.
    closing->window->removeEventFilter(this);
    closing->window->hide();
    // The page may be running the very call that destroys it: free it from the event loop.
    QMetaObject::invokeMethod(
        this, [closing] {}, Qt::QueuedConnection);
    return {};
}

// Minimize hides instead when the window asked for minimizeHides; ToggleMaximize does nothing for
// an owned window; Close goes through close(), so eventFilter decides whether the page holds it or
// the window is destroyed.
HostResult<void> WindowHost::control(const QString& label, WindowControl control) {
    const OpenWindow* open = find(label);
    if (!open)
        return std::unexpected(noWindow(label));
    QQuickWindow& window = *open->window;
    switch (control) {
    case WindowControl::Minimize:
        if (open->options.minimizeHides)
            window.hide();
        else
            window.showMinimized();
        break;
    case WindowControl::Hide:
        window.hide();
        break;
    case WindowControl::ToggleMaximize:
        if (open->options.owner)
            break;
        if (window.visibility() == QWindow::Maximized)
            window.showNormal();
        else
            window.showMaximized();
        break;
    case WindowControl::Close:
        window.close();
        break;
    case WindowControl::StartDragging:
        if (!window.startSystemMove())
            return std::unexpected(QStringLiteral("The window system refused to move the window"));
        break;
    }
    return {};
}

HostResult<bool> WindowHost::isMaximized(const QString& label) {
    const auto window = windowOf(label);
    if (!window)
        return std::unexpected(window.error());
    return (*window)->visibility() == QWindow::Maximized;
}

HostResult<void> WindowHost::setTitle(const QString& label, const QString& title) {
    const auto window = windowOf(label);
    if (!window)
        return std::unexpected(window.error());
    (*window)->setTitle(title);
    return {};
}

HostResult<void> WindowHost::setSize(const QString& label, QSize logicalSize) {
    const OpenWindow* open = find(label);
    if (!open)
        return std::unexpected(noWindow(label));
    // A window the user cannot resize still follows its page (the join window grows with it).
    if (!open->options.resizable)
        open->window->setMaximumSize(logicalSize);
    open->window->resize(logicalSize);
    return {};
}

HostResult<WindowGeometry> WindowHost::geometry(const QString& label) {
    const auto window = windowOf(label);
    if (!window)
        return std::unexpected(window.error());
    // Frame geometry in logical pixels times the device pixel ratio, rounded: at 1.5 a frame at x
    // 100 and 800 wide becomes x 150 and 1200 wide.
    const double scale = (*window)->devicePixelRatio();
    const QRect outer = (*window)->frameGeometry();
    return WindowGeometry{QRect(qRound(outer.x() * scale), qRound(outer.y() * scale),
                                qRound(outer.width() * scale), qRound(outer.height() * scale)),
                          scale};
}

HostResult<std::optional<MonitorGeometry>> WindowHost::monitor(const QString& label) {
    const auto window = windowOf(label);
    if (!window)
        return std::unexpected(window.error());
    // A window with no screen yields success with an empty optional, not an error; the full screen
    // geometry is used, not the available area.
    const QScreen* screen = (*window)->screen();
    if (!screen)
        return std::optional<MonitorGeometry>{};
    const double scale = screen->devicePixelRatio();
    const QRect area = screen->geometry();
    return std::optional(MonitorGeometry{QRect(qRound(area.x() * scale), qRound(area.y() * scale),
                                               qRound(area.width() * scale), qRound(area.height() * scale)),
                                         scale});
}

// Only Close events of windows in m_windows are handled. When the page intercepts the close the
// event is ignored and consumed; otherwise the close proceeds and destroy is queued, since the
// window is still delivering this event.
bool WindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    const auto found = std::ranges::find(m_windows, watched, [](const auto& open) { return open->window; });
    if (found == m_windows.end())
        return false;
    if ((*found)->context->windows().interceptClose()) {
        event->ignore();
        return true;
    }
    // An unheld close ends the window's page too, so its label is free again.
    QMetaObject::invokeMethod(
        this, [this, label = (*found)->context->label()] { destroy(label); }, Qt::QueuedConnection);
    return false;
}

// Uses the screen's available area and integer halves: an 800-wide window on an area at x 0 and
// 1920 wide goes to x 560. Without a screen the position is left as it is.
void centreOnScreen(QWindow& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window.setPosition(area.x() + (area.width() - window.width()) / 2,
                       area.y() + (area.height() - window.height()) / 2);
}

} // namespace tarnwick
