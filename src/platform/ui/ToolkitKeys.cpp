/*
 * Translates in both directions between Qt key events and the board's integer key codes.
 * toolkitKeyCode sorts an event in a fixed order: Enter, Escape and arrows under any modifiers,
 * then the keypad's operators, then its digits through keypadDigit, then the main digits. qtKeyOf
 * turns a code back into a key and its modifiers. No state is kept between calls.
 */
#include "ToolkitKeys.h"

#include <QKeyEvent>

namespace Platform {

int keypadDigit(const QKeyEvent *e)
{
    if (!e || !e->modifiers().testFlag(Qt::KeypadModifier))
        return -1;
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    // With Num Lock off the keypad sends its second meanings.
    switch (key) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_End: return 1;
    case Qt::Key_Down: return 2;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Left: return 4;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Right: return 6;
    case Qt::Key_Home: return 7;
    case Qt::Key_Up: return 8;
    case Qt::Key_PageUp: return 9;
    default: return -1;
    }
}

int toolkitKeyCode(const QKeyEvent *e)
{
    if (!e)
        return 0;
    const int key = e->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ToolkitKey::Enter;
    case Qt::Key_Escape:
        return ToolkitKey::Escape;
    // The keypad's arrows (2, 4, 6, 8 with Num Lock off) stay arrows: they act as the digits do.
    case Qt::Key_Left:
        // Returning here keeps keypadDigit from seeing arrows: keypad 4 with Num Lock off gives
        // 37, not 96 + 4 = 100.
        return ToolkitKey::Left;
    case Qt::Key_Up:
        return ToolkitKey::Up;
    case Qt::Key_Right:
        return ToolkitKey::Right;
    case Qt::Key_Down:
        return ToolkitKey::Down;
    default:
        break;
    }
    // Without the keypad modifier these same keys, the main Delete included, end as 0.
    if (e->modifiers().testFlag(Qt::KeypadModifier)) {
        if (key == Qt::Key_Asterisk)
            return ToolkitKey::Multiply;
        if (key == Qt::Key_Plus)
            return ToolkitKey::Add;
        if (key == Qt::Key_Minus)
            return ToolkitKey::Subtract;
        if (key == Qt::Key_Slash)
            return ToolkitKey::Divide;
        if (key == Qt::Key_Period || key == Qt::Key_Comma || key == Qt::Key_Delete)
            return ToolkitKey::Decimal;
    }
    // Must precede the plain digit test, which ignores the modifier: keypad 7 gives 96 + 7 = 103
    // here, but would give 55 there.
    if (const int digit = keypadDigit(e); digit >= 0)
        return ToolkitKey::Numpad0 + digit;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    return 0;
}

std::pair<Qt::Key, Qt::KeyboardModifiers> qtKeyOf(int code)
{
    // Codes that match no branch below pass through unchanged, which suits 48 to 57 because Qt's
    // digit keys have those values.
    Qt::Key key = Qt::Key(code);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Several keys share a code, so the way back picks one: 13 becomes Return, 110 the point.
    if (code == ToolkitKey::Enter)
        key = Qt::Key_Return;
    else if (code == ToolkitKey::Escape)
        key = Qt::Key_Escape;
    else if (code >= ToolkitKey::Left && code <= ToolkitKey::Down)
        key = Qt::Key(Qt::Key_Left + (code - ToolkitKey::Left));
    else if (code >= ToolkitKey::Numpad0 && code <= ToolkitKey::Numpad0 + 9) {
        key = Qt::Key(Qt::Key_0 + (code - ToolkitKey::Numpad0));
        modifiers = Qt::KeypadModifier;
    } else if (code == ToolkitKey::Decimal || code == ToolkitKey::Divide) {
        key = code == ToolkitKey::Decimal ? Qt::Key_Period : Qt::Key_Slash;
        modifiers = Qt::KeypadModifier;
    } else if (code == ToolkitKey::Multiply || code == ToolkitKey::Add || code == ToolkitKey::Subtract) {
        key = code == ToolkitKey::Multiply ? Qt::Key_Asterisk : code == ToolkitKey::Add ? Qt::Key_Plus : Qt::Key_Minus;
        modifiers = Qt::KeypadModifier;
    }
    return {key, modifiers};
}

} // namespace Platform
