#pragma once

// For tests only: needs Qt Test, which the module does not link.

#include "ToolkitKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace Platform {

/// The Qt key and modifiers that toolkitKeyCode maps to code: keypad digits with the keypad
/// modifier, 48 to 57 as main-keyboard digits.
inline std::pair<Qt::Key, Qt::KeyboardModifiers> qtKeyOf(int code)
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
    return {key, modifiers};
}

/// Presses and releases on w the Qt key that toolkitKeyCode maps to code.
inline void sendToolkitKey(QWidget *w, int code)
{
    const auto [key, modifiers] = qtKeyOf(code);
    QTest::keyClick(w, key, modifiers);
}

/// One auto-repeated press of the key of code on w, as the keyboard sends while the key is held.
inline void repeatToolkitKey(QWidget *w, int code)
{
    const auto [key, modifiers] = qtKeyOf(code);
    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
    QCoreApplication::sendEvent(w, &repeat);
}

/// A press or release of key on w at the platform's time (milliseconds), unmarked, as an X
/// server's repeat reaches a window when Qt could not pair its release and press.
inline void sendKeyAt(QWidget *w, QEvent::Type type, Qt::Key key, quint64 time,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent e(type, key, modifiers);
    e.setTimestamp(time);
    QCoreApplication::sendEvent(w, &e);
}

/// Releases on w the key of code, as a finger leaving a key that it pressed before.
inline void releaseToolkitKey(QWidget *w, int code)
{
    const auto [key, modifiers] = qtKeyOf(code);
    QTest::keyRelease(w, key, modifiers);
}

} // namespace Platform
