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
};

/// Shows the module's dialogs. Production shows real modal windows; tests install a scripted
/// service that records the requests and answers from a queue.
class DialogService
{
public:
    virtual ~DialogService() = default;
    /// Shows the dialog; for a question returns true for yes.
    virtual bool show(const DialogRequest &request) = 0;
    /// Closes the dialog that show(request) is showing, from a handler that runs while it is
    /// open, as if it had been answered no; nothing when it is not open.
    virtual void close(const DialogRequest &request) = 0;

    static DialogService &current();
    /// Installs a service (the module keeps ownership); nullptr restores the real one.
    static void install(std::unique_ptr<DialogService> service);
};

/// A dialog service for tests and for snapshots: records every request and answers questions
/// from a queue (no when the queue is empty). An optional hook runs inside show(), so a test can
/// fire timers "while the dialog is open"; a dialog closed from there is recorded in closed.
class ScriptedDialogService : public DialogService
{
public:
    bool show(const DialogRequest &request) override;
    void close(const DialogRequest &request) override;
    QList<DialogRequest> shown;
    QList<DialogRequest> closed;
    QList<bool> answers;
    std::function<void(const DialogRequest &)> onShow;

private:
    QList<const DialogRequest *> m_open;
};

} // namespace Support
