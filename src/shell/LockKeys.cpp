#include "shell/LockKeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QObject>

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(CORVANE_HAVE_XKB) && QT_CONFIG(xcb)
#define CORVANE_USE_XKB 1
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

#ifdef CORVANE_USE_XKB
namespace {

// The X display the application runs on, or nullptr on any other platform.
Display* XDisplay()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

// The state of the named keyboard indicator ("Caps Lock"), or nullopt when the keyboard has none.
std::optional<bool> NamedIndicator(Display* display, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return std::nullopt;
    int index = 0;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

// The locked state of the modifier that the key symbol sets, or nullopt when it sets none.
std::optional<bool> LockedModifier(Display* display, KeySym symbol)
{
    const unsigned mask = symbol == XK_Caps_Lock ? LockMask : XkbKeysymToModifiers(display, symbol);
    if (mask == 0)
        return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    return (state.locked_mods & mask) != 0;
}

// Passes on every Xkb event: the lock modifiers' state and the indicators' changes among them.
class CXkbEventWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    CXkbEventWatch(QObject* owner, int eventBase, std::function<void()> changed)
        : QObject(owner), m_eventBase(eventBase), m_changed(std::move(changed))
    {
        qGuiApp->installNativeEventFilter(this);
    }
    ~CXkbEventWatch() override
    {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        // An xcb event starts with its type; the top bit only marks events sent by other clients.
        if (eventType == "xcb_generic_event_t" && message
            && (*static_cast<const unsigned char*>(message) & 0x7F) == m_eventBase)
            m_changed();
        return false;
    }

private:
    int m_eventBase;
    std::function<void()> m_changed;
};

} // namespace
#endif

std::optional<bool> LockKeyState(LockKey key)
{
#ifdef Q_OS_WIN
    const int virtualKey = key == LockKey::CapsLock ? VK_CAPITAL : key == LockKey::NumLock ? VK_NUMLOCK : VK_SCROLL;
    return (::GetKeyState(virtualKey) & 1) != 0;
#elif defined(CORVANE_USE_XKB)
    Display* display = XDisplay();
    if (!display)
        return std::nullopt;
    const char* name = key == LockKey::CapsLock ? "Caps Lock" : key == LockKey::NumLock ? "Num Lock" : "Scroll Lock";
    const KeySym symbol = key == LockKey::CapsLock ? XK_Caps_Lock : key == LockKey::NumLock ? XK_Num_Lock : XK_Scroll_Lock;
    // The indicator is what the keyboard shows; a layout without one still has the lock modifier.
    if (const std::optional<bool> on = NamedIndicator(display, name))
        return on;
    return LockedModifier(display, symbol);
#else
    Q_UNUSED(key);
    return std::nullopt;
#endif
}

void WatchLockKeys(QObject* owner, std::function<void()> changed)
{
#ifdef CORVANE_USE_XKB
    Display* display = XDisplay();
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!display || !owner || !XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor))
        return;
    // The toolkit already asks for the keyboard's state changes; the indicators are asked for here.
    XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
    XFlush(display);
    new CXkbEventWatch(owner, eventBase, std::move(changed));
#else
    Q_UNUSED(owner);
    Q_UNUSED(changed);
#endif
}
