#pragma once
#include <functional>
#include <optional>

class QObject;

enum class LockKey { CapsLock, NumLock, ScrollLock };

// Whether the lock key is on, as the platform reports it: the key state on Windows, the keyboard
// indicators through Xkb on X11. nullopt where the platform does not say (offscreen, Wayland).
std::optional<bool> LockKeyState(LockKey key);

// Calls changed whenever the platform reports that a lock state may have changed, also while
// another program has the keyboard (X11). Elsewhere nothing is called and the caller refreshes
// on its own occasions. The watch ends when owner is destroyed.
void WatchLockKeys(QObject* owner, std::function<void()> changed);
