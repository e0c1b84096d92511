#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace Support {

/// One dialog as shown: every argument of Mensagem.
struct DialogRequest
{
    QString text, t2, t3, questionFlag;
    int messageType = 0;
    QString t6, schemeId;
    int n8 = 0;
    /// A question whose answer stands on "Não" when it opens: Enter answers the button that
    /// stands marked, and yes takes a step of its own (moving to "Sim", or teclaSim).
    bool padraoNao = false;
    /// With padraoNao, a key code that answers yes at once (0: none).
    int teclaSim = 0;
};

/// Shows the module's dialogs. Production shows real modal windows; tests install a scripted
/// service that records the requests and answers from a queue.
class DialogService
{
public:
    virtual ~DialogService() = default;
    /// Shows the dialog; for a question returns true for yes.
    virtual bool show(const DialogRequest &request) = 0;
    /// Shows a notice that closes by itself after ms milliseconds, or at the next key press,
    /// which does nothing else. Returns at once; the notice needs no answer.
    virtual void flash(const DialogRequest &request, int ms) = 0;

    static DialogService &current();
    /// The dialog or self-closing notice on top, nullptr when none is open. While one is open,
    /// every key pressed goes to it, wherever the keyboard was (a key typed just after the one
    /// that opened it too), and a click outside a dialog does nothing.
    static QWidget *openDialog();
    /// Installs a service (the module keeps ownership); nullptr restores the real one.
    static void install(std::unique_ptr<DialogService> service);
};

/// A dialog service for tests and for snapshots: records every request and answers questions
/// from a queue (no when the queue is empty). An optional hook runs inside show(), so a test can
/// fire timers "while the dialog is open".
class ScriptedDialogService : public DialogService
{
public:
    bool show(const DialogRequest &request) override;
    /// Recorded in shown and in flashed, with onShow run; closed at once.
    void flash(const DialogRequest &request, int ms) override;
    QList<DialogRequest> shown;
    QList<DialogRequest> flashed;
    QList<bool> answers;
    std::function<void(const DialogRequest &)> onShow;
};

} // namespace Support
