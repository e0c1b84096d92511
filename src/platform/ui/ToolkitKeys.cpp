#include "ToolkitKeys.h"

#include <QKeyEvent>

namespace Platform {

int toolkitKeyCode(const QKeyEvent *e)
{
    if (!e)
        return 0;
    const int key = e->key();
    // With Num Lock off the keypad sends its second meanings; a cook still means the digit.
    // Its arrows (2, 4, 6, 8) already act as the digits do.
    if (e->modifiers().testFlag(Qt::KeypadModifier)) {
        switch (key) {
        case Qt::Key_Insert: return ToolkitKey::Numpad0;
        case Qt::Key_End: return ToolkitKey::Numpad0 + 1;
        case Qt::Key_PageDown: return ToolkitKey::Numpad0 + 3;
        case Qt::Key_Clear: return ToolkitKey::Numpad0 + 5;
        case Qt::Key_Home: return ToolkitKey::Numpad0 + 7;
        case Qt::Key_PageUp: return ToolkitKey::Numpad0 + 9;
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ToolkitKey::Enter;
    case Qt::Key_Escape:
        return ToolkitKey::Escape;
    case Qt::Key_Left:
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
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (e->modifiers().testFlag(Qt::KeypadModifier))
            return ToolkitKey::Numpad0 + (key - Qt::Key_0);
        return key;
    }
    // Printable keys such as "%" or "`" share values with the codes above; they must not act
    // as arrows or keypad digits.
    const bool reserved = key == ToolkitKey::Enter || key == ToolkitKey::Escape
                       || (key >= ToolkitKey::Left && key <= ToolkitKey::Down)
                       || (key >= ToolkitKey::Numpad0 && key <= ToolkitKey::Numpad0 + 9);
    return reserved ? 0 : key;
}

} // namespace Platform
