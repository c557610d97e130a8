#include "support/XKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

// Xlib's macros (None, Bool, Status) clash with Qt's names: its headers come last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// An open display whose errors (a window gone between two questions answers BadWindow) are
// answers, not fatal; closed with it.
class Connection {
public:
    Connection()
        : display_(XOpenDisplay(nullptr)),
          previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~Connection() {
        if (display_ != nullptr) {
            XSync(display_, False);
            XCloseDisplay(display_);
        }
        XSetErrorHandler(previous_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }

private:
    Display* display_;
    XErrorHandler previous_;
};

// Answers `use` on a connection of its own and the window `window` names (an id as xdotool
// prints it); false, without asking, when the text is no id or no display opens.
bool OnWindow(const QString& window, const std::function<bool(Display*, Window)>& use) {
    bool valid = false;
    const Window id = window.toULong(&valid);
    if (!valid) {
        return false;
    }
    const Connection connection;
    Display* display = connection.display();
    return display != nullptr && use(display, id);
}

// The property's items (format 8 or 32), at most `items` of them; nothing when it is not set.
std::optional<QByteArray> Property(Display* display, Window window, const char* name, Atom type,
                                   long items = 1024) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, items, False, type, &actualType, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    // Xlib hands 32-bit items as longs.
    const int itemBytes = format == 32 ? static_cast<int>(sizeof(long)) : format / 8;
    QByteArray bytes(reinterpret_cast<const char*>(data),
                     static_cast<qsizetype>(count) * itemBytes);
    XFree(data);
    if (actualType == 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<long> FirstLong(Display* display, Window window, const char* name, Atom type) {
    const std::optional<QByteArray> bytes = Property(display, window, name, type, 1);
    if (!bytes || bytes->size() < static_cast<qsizetype>(sizeof(long))) {
        return std::nullopt;
    }
    long value = 0;
    std::memcpy(&value, bytes->constData(), sizeof value);
    return value;
}

QString Title(Display* display, Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (const auto name = Property(display, window, "_NET_WM_NAME", utf8)) {
        return QString::fromUtf8(*name);
    }
    if (const auto name = Property(display, window, "WM_NAME", AnyPropertyType)) {
        return QString::fromLatin1(*name);
    }
    return {};
}

QString Type(Display* display, Window window) {
    const std::optional<long> atom = FirstLong(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (!atom) {
        return {};
    }
    char* name = XGetAtomName(display, static_cast<Atom>(*atom));
    if (name == nullptr) {
        return {};
    }
    QString type = QString::fromLatin1(name);
    XFree(name);
    return type.mid(type.startsWith(QLatin1String("_NET_WM_WINDOW_TYPE_")) ? 20 : 0);
}

bool Matches(Display* display, Window window, const WindowPick& pick) {
    XWindowAttributes attributes{};
    // Pop-ups, menus and tool tips bypass the window manager: never the window a test means.
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable || attributes.override_redirect != 0) {
        return false;
    }
    if (!pick.except.isEmpty() && QString::number(window) == pick.except) {
        return false;
    }
    const std::optional<long> process = FirstLong(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (process.value_or(0) != pick.process) {
        return false;
    }
    if (!pick.type.isEmpty() && Type(display, window) != pick.type) {
        return false;
    }
    return pick.title.isEmpty() ||
           QRegularExpression(pick.title).match(Title(display, window)).hasMatch();
}

// The root's children and, under a reparenting window manager, their children.
QList<Window> TopLevelCandidates(Display* display) {
    QList<Window> windows;
    const auto children = [display](Window parent) {
        QList<Window> found;
        Window root = 0;
        Window up = 0;
        Window* list = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, parent, &root, &up, &list, &count) != 0 && list != nullptr) {
            for (unsigned i = 0; i < count; ++i) {
                found.append(list[i]);
            }
            XFree(list);
        }
        return found;
    };
    for (const Window top : children(DefaultRootWindow(display))) {
        windows.append(top);
        windows.append(children(top));
    }
    return windows;
}

// Whether the window's program has handled every event the server sent the window until now: a
// _NET_WM_PING it answers comes back behind them (Qt sends the answer to the root window, to
// those that hear of its structure). A window that takes no pings, as the plug-ins' Xlib
// windows, counts as handled at once.
bool HandledEventsSoFar(Display* display, Window window, int timeoutMs) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    Atom* taken = nullptr;
    int count = 0;
    bool pings = false;
    if (XGetWMProtocols(display, window, &taken, &count) != 0 && taken != nullptr) {
        pings = std::find(taken, taken + count, ping) != taken + count;
        XFree(taken);
    }
    if (!pings) {
        return true;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    // Told apart from another process's pings by the process id; the server carries 32 bits.
    static unsigned stamp = 0;
    const unsigned sent = (static_cast<unsigned>(getpid()) << 16) ^ ++stamp;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = sent;
    event.xclient.data.l[2] = static_cast<long>(window);
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0) {
        return false;
    }
    XFlush(display);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (XPending(display) > 0) {
            XEvent answer{};
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == ping &&
                static_cast<unsigned>(answer.xclient.data.l[1]) == sent) {
                return true;
            }
        }
        // A window of this very process answers once this thread has handled its events.
        if (QCoreApplication* app = QCoreApplication::instance();
            app != nullptr && app->thread() == QThread::currentThread()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, 10);
    }
    return false;
}

}  // namespace

QString Xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(20000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool XdotoolOk(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QStringList FindWindows(const WindowPick& pick) {
    const Connection connection;
    Display* display = connection.display();
    if (display == nullptr) {
        return {};
    }
    QStringList found;
    for (const Window window : TopLevelCandidates(display)) {
        if (Matches(display, window, pick)) {
            found.append(QString::number(window));
        }
    }
    return found;
}

QString WaitForWindow(const WindowPick& pick, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        const QStringList found = FindWindows(pick);
        if (!found.isEmpty()) {
            return found.first();
        }
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return {};
}

bool FocusWindow(const QString& window) {
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // Keys pressed from now on reach a program that has taken the focus in, not one still busy
    // before it; the focus is asked again, as the program may have moved it meanwhile.
    return HandledEvents(window) && Xdotool({QStringLiteral("getwindowfocus")}) == window;
}

bool HandledEvents(const QString& window, int timeoutMs) {
    return OnWindow(window, [&](Display* display, Window id) {
        return HandledEventsSoFar(display, id, timeoutMs);
    });
}

QString FocusWindow(const WindowPick& pick, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        const QStringList found = FindWindows(pick);
        if (!found.isEmpty() && FocusWindow(found.first())) {
            return found.first();
        }
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return {};
}

bool PressKeyIn(const QString& window, const QString& key) {
    if (!FocusWindow(window)) {
        return false;
    }
    Xdotool({QStringLiteral("key"), key});
    return true;
}

bool PressKeyIn(const WindowPick& pick, const QString& key, int timeoutMs) {
    const QString window = FocusWindow(pick, timeoutMs);
    if (window.isEmpty()) {
        return false;
    }
    Xdotool({QStringLiteral("key"), key});
    return true;
}

bool WindowShown(const QString& window) {
    return OnWindow(window, [](Display* display, Window id) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, id, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    });
}

bool CloseWindow(const QString& window) {
    return OnWindow(window, [](Display* display, Window id) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(display, id, False, NoEventMask, &event) != 0;
        XFlush(display);
        return sent;
    });
}

std::string HeldKeys() {
    const Connection connection;
    Display* display = connection.display();
    if (display == nullptr) {
        return "(no display)";
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    std::string held;
    for (int code = 8; code < 256; ++code) {
        if (((keys[code / 8] >> (code % 8)) & 1) != 0) {
            const char* name = XKeysymToString(XkbKeycodeToKeysym(display, code, 0, 0));
            held += (held.empty() ? "" : " ") + std::string(name != nullptr ? name : "?");
        }
    }
    return held;
}
