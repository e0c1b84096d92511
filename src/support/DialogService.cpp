#include "DialogService.h"

#include "TfrmMensagem.h"

#include <QApplication>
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
        TfrmMensagem dialog(request, parent);
        return dialog.exec() == QDialog::Accepted && dialog.isQuestion();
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

} // namespace Support
