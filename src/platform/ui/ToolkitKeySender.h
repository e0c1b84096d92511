#pragma once

// For tests only: needs Qt Test, which the module does not link.

#include "ToolkitKeys.h"

#include <QTest>
#include <QWidget>

namespace Platform {

/// Presses and releases on w the Qt key that toolkitKeyCode maps to code: keypad digits with
/// the keypad modifier, 48 to 57 as main-keyboard digits.
inline void sendToolkitKey(QWidget *w, int code)
{
    Qt::Key key = Qt::Key(code);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (code == ToolkitKey::Enter)
        key = Qt::Key_Return;
    else if (code == ToolkitKey::Escape)
        key = Qt::Key_Escape;
    else if (code >= ToolkitKey::Left && code <= ToolkitKey::Down)
        key = Qt::Key(Qt::Key_Left + (code - ToolkitKey::Left));
    else if (code >= ToolkitKey::Numpad0 && code <= ToolkitKey::Numpad0 + 9) {
        key = Qt::Key(Qt::Key_0 + (code - ToolkitKey::Numpad0));
        modifiers = Qt::KeypadModifier;
    }
    QTest::keyClick(w, key, modifiers);
}

} // namespace Platform
