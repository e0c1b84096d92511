/*
 * Replaces the process-wide state that a call of the board's entry relies on: the database behind
 * the data module, the host folder variable, the dialog service and the clock. The destructor
 * undoes this, so only one environment should live at a time. The file writers fill the temporary
 * host folder on request and must run before the entry call. whenShown reaches into the modal
 * window while that call is blocking.
 */
#include "BoardEnvironment.h"

#include "data_service/TrdmControlePedido.h"
#include "platform/dataset/ClientDataSet.h"
#include "suite/Suite.h"
#include "support/Clock.h"

#include <QDir>
#include <QTimer>

namespace {

void writeTable(const QString &path, const QList<std::pair<QString, QVariant>> &fields, const QStringList &leaveOut)
{
    Platform::ClientDataSet table;
    // Field definitions must be in place before createDataSet, and the values go in afterwards. An
    // int becomes an Integer field of size 0, anything else a String field of size 60.
    for (const auto &[name, value] : fields)
        if (!leaveOut.contains(name))
            table.addFieldDef(name, value.typeId() == QMetaType::Int ? Platform::FieldType::Integer
                                                                      : Platform::FieldType::String,
                              value.typeId() == QMetaType::Int ? 0 : 60);
    table.createDataSet();
    table.append();
    for (const auto &[name, value] : fields)
        if (!leaveOut.contains(name))
            table.fieldByName(name).setValue(value);
    table.post();
    QDir().mkpath(QFileInfo(path).path());
    table.saveToFile(path);
}

} // namespace

BoardEnvironment::BoardEnvironment(Platform::DbKind kind)
{
    m_db = TestDatabase::create(kind);
    Suite::writeDemoData(m_db->connection());
    m_db->useForModule();
    m_oldHostDir = qgetenv("KIV_HOST_DIR");
    qputenv("KIV_HOST_DIR", m_host.path().toUtf8());
    // The module-wide data module outlives entry calls: make it connect to this database.
    if (auto *rdm = Srv_Ovt05200::rdmControlePedido())
        rdm->adcControlePedido.close();
    auto dialogs = std::make_unique<Support::ScriptedDialogService>();
    // Ownership moves to the service, so the raw pointer is taken first; it is meant to hold until
    // the destructor installs nullptr.
    m_dialogs = dialogs.get();
    Support::DialogService::install(std::move(dialogs));
    Support::Clock::setNow(QDateTime(QDate(2026, 3, 14), QTime(12, 0, 0)));
}

BoardEnvironment::~BoardEnvironment()
{
    // Closed before m_db is destroyed, since the data module survives this object.
    if (auto *rdm = Srv_Ovt05200::rdmControlePedido())
        rdm->adcControlePedido.close();
    Support::DialogService::install(nullptr);
    Support::Clock::setNow(QDateTime());
    // qgetenv gives a null array for an unset variable, which differs from one set to empty.
    if (m_oldHostDir.isNull())
        qunsetenv("KIV_HOST_DIR");
    else
        qputenv("KIV_HOST_DIR", m_oldHostDir);
}

void BoardEnvironment::writeParametros(const QString &caixa, const QStringList &leaveOut)
{
    writeTable(m_host.filePath(QStringLiteral("PARAMETROSKIV.CDS")),
               {{QStringLiteral("INCOR1"), 1}, {QStringLiteral("INCOR2"), 2}, {QStringLiteral("INCOR3"), 3},
                {QStringLiteral("IDESQUEMA"), QString::fromLatin1(IdEsquema)},
                {QStringLiteral("CDFILIAL"), QStringLiteral("0001")}, {QStringLiteral("CDLOJA"), QStringLiteral("001")},
                {QStringLiteral("CDCAIXA"), caixa}, {QStringLiteral("NMFILIAL"), QStringLiteral("Matriz")},
                {QStringLiteral("DSDIRCAD"), QStringLiteral("Dados")}},
               leaveOut);
}

void BoardEnvironment::writeControleAcess(const QStringList &leaveOut)
{
    writeTable(m_host.filePath(QStringLiteral("Dados/Cadastros/ControleAcess.cds")),
               {{QStringLiteral("CDOPERADOR"), QStringLiteral("0042")},
                {QStringLiteral("NMOPERADOR"), QString::fromUtf8(Operador)}},
               leaveOut);
}

std::unique_ptr<QTimer> BoardEnvironment::whenShown(std::function<void(Cli_Ovt05200::TfrmContrPed &)> action)
{
    // Polls for the modal window from inside its own loop; the poll stops once it acted.
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QTimer *p = poll.get();
    QObject::connect(p, &QTimer::timeout, p, [p, action] {
        Cli_Ovt05200::TfrmContrPed *window = Cli_Ovt05200::frmContrPed;
        if (!window || !window->isVisible())
            return;
        // Stopped first, so an action that runs the event loop cannot start a second round.
        p->stop();
        action(*window);
        // The pointers are compared before use because the action may have ended the window.
        // done(0) is used since close() leaves the board open.
        if (Cli_Ovt05200::frmContrPed == window && window->isVisible())
            window->done(0);
    });
    poll->start();
    return poll;
}
