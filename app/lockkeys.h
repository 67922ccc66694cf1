// The keyboard's lock keys as the windowing system holds them, for the
// status bar's indicators.
#pragma once

#include <optional>

namespace corvina {

struct LockKeyState {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// Asks the windowing system. Nothing where it cannot tell (no X11 display:
// a Wayland session, the offscreen platform, a build without X11): the
// indicators are then left out rather than guessed.
std::optional<LockKeyState> QueryLockKeys();

} // namespace corvina
