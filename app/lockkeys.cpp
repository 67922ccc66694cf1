/*
 * Reads the Caps, Num and Scroll Lock indicators from the X server behind the application's X11
 * interface; a build without X11 or xcb gives nothing.
 */
#include "lockkeys.h"

#include <QGuiApplication>

#if defined(CORVINA_HAVE_X11)
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#endif

namespace corvina {

#if defined(CORVINA_HAVE_X11) && QT_CONFIG(xcb)

namespace {

// The server's indicator of that name; nothing when it has none.
std::optional<bool> NamedIndicator(Display* display, const char* name) {
    // With True an unknown name yields 0 instead of creating the atom, so a server lacking that
    // indicator gives nothing.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return std::nullopt;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

} // namespace

std::optional<LockKeyState> QueryLockKeys() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // No QGuiApplication, or no X11 interface on this platform, leaves the display null.
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    const auto caps = NamedIndicator(display, "Caps Lock");
    const auto num = NamedIndicator(display, "Num Lock");
    const auto scroll = NamedIndicator(display, "Scroll Lock");
    // One unreadable indicator drops all three, so real and default values are never mixed.
    if (!caps || !num || !scroll)
        return std::nullopt;
    return LockKeyState{*caps, *num, *scroll};
}

#else

std::optional<LockKeyState> QueryLockKeys() {
    return std::nullopt;
}

#endif

} // namespace corvina
