#pragma once

// For tests only: needs Qt Test, which the module does not link.

#include "ToolkitKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace Platform {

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
