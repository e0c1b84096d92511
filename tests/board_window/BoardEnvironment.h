#pragma once

#include "board/TfrmContrPed.h"
#include "common/db/TestDatabase.h"
#include "support/DialogService.h"

#include <QStringList>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

/// What an entry call of the board needs around it: a database with the suite's demo base
/// (register "001" has sector "01", register "002" none), a host folder (KIV_HOST_DIR), the host's
/// files written into it on request, a scripted dialog service and a fixed clock.
class BoardEnvironment
{
public:
    explicit BoardEnvironment(Platform::DbKind kind = Platform::DbKind::SQLite);
    ~BoardEnvironment();

    /// The parameter file for register caixa; fields left out of it are missing from the file.
    void writeParametros(const QString &caixa, const QStringList &leaveOut = {});
    void writeControleAcess(const QStringList &leaveOut = {});

    Support::ScriptedDialogService &dialogs() { return *m_dialogs; }
    QString hostFolder() const { return m_host.path(); }
    TestDatabase &db() { return *m_db; }

    /// Runs action once the entry call's window is shown; if the window is still open after it,
    /// closes it so that the call returns. Keep the returned poll until the call has returned.
    static std::unique_ptr<QTimer> whenShown(std::function<void(Cli_Ovt05200::TfrmContrPed &)> action);

    static constexpr const char *IdEsquema = "ESQ7";
    static constexpr const char *Operador = "Maria Cozinha";

private:
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_host;
    Support::ScriptedDialogService *m_dialogs = nullptr;
    QByteArray m_oldHostDir;
};
