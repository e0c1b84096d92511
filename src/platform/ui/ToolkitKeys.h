#pragma once

class QKeyEvent;

namespace Platform {

/// Key codes as the board's commands name them.
namespace ToolkitKey {
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int Numpad0 = 96; ///< Numpad0 + n is keypad digit n
}

/// The key code of a Qt key event: 13 for Return and Enter, 27 for Esc, 37 to 40 for the arrows,
/// 96 to 105 for the keypad digits only (main keyboard digits give 48 to 57). Other keys give
/// their Qt key value, or 0 where that value would be mistaken for one of the codes above.
int toolkitKeyCode(const QKeyEvent *e);

} // namespace Platform
