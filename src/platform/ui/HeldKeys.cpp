#include "HeldKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <cstring>

namespace Platform::HeldKeys {

namespace {

/// The physical key where the platform tells it, else Qt's key: press and release agree on both.
quint64 keyOf(quint32 scanCode, int qtKey)
{
    return scanCode ? (quint64(1) << 32) | scanCode : quint64(uint(qtKey));
}

quint64 keyOf(const QKeyEvent *e)
{
    return keyOf(e->nativeScanCode(), e->key());
}

/// On X a key's release goes to the window that had the keyboard at that instant; when that is
/// a dialog already gone, Qt drops the release. Its key and time are taken from the X event
/// itself, so that the press that comes with it is still known as a repeat.
bool releaseForAGoneWindow(const QByteArray &eventType, const void *message, quint64 *key, quint64 *time)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    // xcb_key_release_event_t: response type, keycode, sequence, time, root, event window...
    const auto *bytes = static_cast<const uchar *>(message);
    constexpr uchar KeyRelease = 3;
    if ((bytes[0] & 0x7f) != KeyRelease)
        return false;
    quint32 window = 0, at = 0;
    std::memcpy(&at, bytes + 4, sizeof at);
    std::memcpy(&window, bytes + 12, sizeof window);
    for (const QWindow *w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == window)
            return false; // Qt delivers this one itself
    *key = keyOf(bytes[1], 0);
    *time = at;
    return true;
}

class Watcher : public QObject, public QAbstractNativeEventFilter
{
public:
    using QObject::QObject;

    /// The time of each key's last release; 0 where the platform gives no time.
    QHash<quint64, quint64> released;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        quint64 key = 0, time = 0;
        if (releaseForAGoneWindow(eventType, message, &key, &time))
            released.insert(key, time);
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto *e = static_cast<QKeyEvent *>(event);
            released.insert(keyOf(e), e->timestamp());
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<Watcher> &watcher()
{
    static QPointer<Watcher> instance;
    return instance;
}

} // namespace

void watch()
{
    if (watcher() || !QCoreApplication::instance())
        return;
    watcher() = new Watcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watcher());
    QCoreApplication::instance()->installNativeEventFilter(watcher());
}

bool isRepeat(const QKeyEvent *e)
{
    if (!e)
        return false;
    if (e->isAutoRepeat())
        return true;
    // a release and a press at one instant: the key never came up
    return watcher() && e->timestamp() && watcher()->released.value(keyOf(e)) == e->timestamp();
}

} // namespace Platform::HeldKeys
