#include "DialogService.h"

#include "TfrmMensagem.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace Support {

namespace {

/// The dialogs and notices on screen, the latest last. A dialog is not modal for the window
/// system: a modal one would make Qt drop the keys already on their way to the board when it
/// opens (a key typed right after Enter). This filter does what modality did, and more: every
/// key goes to the top dialog, and a click outside it does nothing; a key while a self-closing
/// notice is on top only closes it.
class OpenDialogs : public QObject
{
public:
    QList<QPointer<TfrmMensagem>> stack;

    TfrmMensagem *top() const
    {
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            if (*it && (*it)->isVisible())
                return *it;
        return nullptr;
    }

    void push(TfrmMensagem *dialog)
    {
        if (stack.isEmpty())
            QCoreApplication::instance()->installEventFilter(this);
        stack.append(dialog);
    }
    void remove(TfrmMensagem *dialog)
    {
        stack.removeAll(dialog);
        stack.removeAll(nullptr);
        if (stack.isEmpty())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        TfrmMensagem *dialog = top();
        if (!dialog)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // a self-closing notice takes no click from the board
            return !dialog->isFlash() && !inside(watched, dialog);
        default:
            return false;
        }
        if (inside(watched, dialog))
            return false;
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        // The key was on its way to another window: it is the dialog's.
        auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        copy.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(dialog, &copy);
        return true;
    }

private:
    static bool inside(QObject *watched, QWidget *dialog)
    {
        if (auto *w = qobject_cast<QWidget *>(watched))
            return w->window() == dialog;
        if (auto *window = qobject_cast<QWindow *>(watched))
            return dialog->windowHandle() == window;
        return true; // not a window's event
    }
};

OpenDialogs &openDialogs()
{
    static OpenDialogs *dialogs = new OpenDialogs;
    return *dialogs;
}

/// Shows each dialog as a real window; with KIV_DIALOGS=print (snapshot runs) it writes the
/// dialog to stderr and answers no instead, so no run waits for an operator.
class ModalDialogService : public DialogService
{
public:
    bool show(const DialogRequest &request) override
    {
        if (printOnly(request))
            return false;
        // a question takes the place of a self-closing notice
        closeFlash();
        QWidget *parent = parentFor();
        const QPointer<QWidget> back(parent);
        const QPointer<QWidget> focus(QApplication::focusWidget());

        TfrmMensagem dialog(request, parent);
        openDialogs().push(&dialog);
        const bool yes = dialog.run() == QDialog::Accepted && dialog.isQuestion();
        openDialogs().remove(&dialog);

        // Without a window manager nobody gives the keyboard back when the dialog goes: the
        // window underneath takes it again, with the control that had it.
        if (back && back->isVisible()) {
            back->activateWindow();
            back->raise();
            if (focus && focus->isVisible() && focus->window() == back->window())
                focus->setFocus();
        }
        return yes;
    }

    void flash(const DialogRequest &request, int ms) override
    {
        if (printOnly(request))
            return;
        // one self-closing notice at a time: the newer one replaces it
        closeFlash();
        QWidget *parent = parentFor();
        auto *notice = new TfrmMensagem(request, parent, TfrmMensagem::Kind::Flash);
        openDialogs().push(notice);
        QObject::connect(notice, &QDialog::finished, notice, [notice] {
            openDialogs().remove(notice);
            notice->deleteLater();
        });
        QTimer::singleShot(ms, notice, [notice] { notice->reject(); });
        notice->show();
    }

private:
    static void closeFlash()
    {
        const auto open = openDialogs().stack;
        for (const QPointer<TfrmMensagem> &d : open)
            if (d && d->isFlash())
                d->reject();
    }
    /// The window a new dialog stands over: the top dialog, else the active window; never a
    /// self-closing notice, which goes with its children.
    static QWidget *parentFor()
    {
        const auto &stack = openDialogs().stack;
        for (auto it = stack.crbegin(); it != stack.crend(); ++it)
            if (*it && (*it)->isVisible() && !(*it)->isFlash())
                return *it;
        QWidget *active = QApplication::activeWindow();
        if (auto *d = qobject_cast<TfrmMensagem *>(active); d && d->isFlash())
            active = d->parentWidget();
        return active;
    }

    static bool printOnly(const DialogRequest &request)
    {
        if (qEnvironmentVariable("KIV_DIALOGS") != QLatin1String("print"))
            return false;
        const QString line = request.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        std::fprintf(stderr, "[dialogo] %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        return true;
    }

};

std::unique_ptr<DialogService> &installed()
{
    static std::unique_ptr<DialogService> service;
    return service;
}

} // namespace

DialogService &DialogService::current()
{
    static ModalDialogService modal;
    if (installed())
        return *installed();
    return modal;
}

QWidget *DialogService::openDialog()
{
    return openDialogs().top();
}

void DialogService::install(std::unique_ptr<DialogService> service)
{
    installed() = std::move(service);
}

bool ScriptedDialogService::show(const DialogRequest &request)
{
    shown.append(request);
    if (onShow)
        onShow(request);
    if (request.questionFlag.compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
        return false;
    return answers.isEmpty() ? false : answers.takeFirst();
}

void ScriptedDialogService::flash(const DialogRequest &request, int)
{
    shown.append(request);
    flashed.append(request);
    if (onShow)
        onShow(request);
}

} // namespace Support
