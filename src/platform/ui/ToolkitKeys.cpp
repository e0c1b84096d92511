#include "ToolkitKeys.h"

#include <QKeyEvent>

namespace Platform {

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
