#include "DialogService.h"

#include "TfrmMensagem.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace Support {

namespace {

/// Shows each dialog as a real modal window; with KIV_DIALOGS=print (snapshot runs) it writes
/// the dialog to stderr and answers no instead, so no run waits for an operator.
class ModalDialogService : public DialogService
{
public:
    bool show(const DialogRequest &request) override
    {
        if (qEnvironmentVariable("KIV_DIALOGS") == QLatin1String("print")) {
            const QString line = request.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
            std::fprintf(stderr, "[dialogo] %s\n", line.toLocal8Bit().constData());
            std::fflush(stderr);
            return false;
        }
        QWidget *parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        const QPointer<QWidget> back(parent);
        const QPointer<QWidget> focus(QApplication::focusWidget());

        TfrmMensagem dialog(request, parent);
        m_open.insert(&request, &dialog);
        const bool yes = dialog.exec() == QDialog::Accepted && dialog.isQuestion();
        m_open.remove(&request);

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

    void close(const DialogRequest &request) override
    {
        if (TfrmMensagem *dialog = m_open.value(&request))
            dialog->reject();
    }

private:
    QHash<const DialogRequest *, TfrmMensagem *> m_open;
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

void DialogService::install(std::unique_ptr<DialogService> service)
{
    installed() = std::move(service);
}

bool ScriptedDialogService::show(const DialogRequest &request)
{
    shown.append(request);
    m_open.append(&request);
    if (onShow)
        onShow(request);
    const bool closedMeanwhile = !m_open.contains(&request);
    m_open.removeOne(&request);
    if (closedMeanwhile || request.questionFlag.compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
        return false;
    return answers.isEmpty() ? false : answers.takeFirst();
}

void ScriptedDialogService::close(const DialogRequest &request)
{
    if (m_open.removeOne(&request))
        closed.append(request);
}

} // namespace Support
