#pragma once

class QKeyEvent;

namespace Platform {

/// Tells a held key's repeats from fresh presses, so that a key held down acts once. A key
/// still down when a dialog opens reaches it only as repeats: it answers nothing until it is
/// released and pressed again.
namespace HeldKeys {

/// Starts watching the application's key releases; later calls do nothing.
void watch();
/// True when the press e is a held key's repeat: marked so by Qt, or, as an X server sends a
/// repeat (a release and a press at the same instant), one that Qt could not pair and mark.
bool isRepeat(const QKeyEvent *e);

} // namespace HeldKeys

} // namespace Platform
