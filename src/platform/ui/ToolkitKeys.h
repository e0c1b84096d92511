#pragma once

#include <Qt>
#include <utility>

class QKeyEvent;

namespace Platform {

/// Key codes as the board's commands name them.
namespace ToolkitKey {
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int Numpad0 = 96; ///< Numpad0 + n is keypad digit n
constexpr int Multiply = 106, Add = 107, Subtract = 109; ///< the keypad's *, + and -
constexpr int Decimal = 110, Divide = 111; ///< the keypad's decimal key (. or ,) and /
}

/// The key code of a Qt key event, read from Qt's full key value: 13 for Return and Enter, 27 for
/// Esc, 37 to 40 for the arrows, 48 to 57 for the main keyboard's digits, 96 to 105 for the keypad
/// digits (with Num Lock off too), 106, 107 and 109 for the keypad's *, + and -, 110 for its decimal key (a point, a
/// comma, or Delete with Num Lock off) and 111 for its /. Every other key gives 0: it is no key of the board's.
int toolkitKeyCode(const QKeyEvent *e);

/// The digit 0 to 9 of a keypad key, whether Num Lock is on (the digit) or off (its second
/// meaning: Insert, End, the arrows, Clear...); -1 for any other key.
int keypadDigit(const QKeyEvent *e);

/// The Qt key and modifiers that toolkitKeyCode maps to code: keypad keys with the keypad
/// modifier, 48 to 57 as main-keyboard digits.
std::pair<Qt::Key, Qt::KeyboardModifiers> qtKeyOf(int code);

} // namespace Platform
