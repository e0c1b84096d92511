#include "module/Pkg_Ovt05200.h"

#include "board/TfrmContrPed.h"
#include "data_service/TrdmControlePedido.h"
#include "module/TBoardSnapshot.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"
#include "support/Mensagem.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

/// The application object, when the host had none and Initialize made it.
std::unique_ptr<QApplication> ownApplication;
int applicationArgc = 1;
char applicationName[] = "Pkg_Ovt05200";
char *applicationArgv[] = {applicationName, nullptr};

thread_local QByteArray failureText;
std::unique_ptr<Pkg_Ovt05200::TBoardSnapshot> snapshot;

/// Set while an entry call runs the board.
std::atomic<bool> boardRunning{false};
/// Set when Qt said that the X server's connection broke, just before it ends the process.
std::atomic<bool> displayLost{false};
/// Set while the next entry calls write a picture offscreen.
std::atomic<bool> snapshotting{false};
QtMessageHandler previousHandler = nullptr;

/// Qt's notices, read or dropped here before the rest goes on to the handler before ours.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        displayLost = true;
    // Offscreen windows have no shape, which Qt says each time the rounded board is shown; the
    // picture is clipped to the shape anyway.
    if (snapshotting && message == QLatin1String("This plugin does not support setting window masks"))
        return;
    previousHandler(type, context, message);
}

/// Qt's X11 code ends the process with exit(1) when the X server goes away, from inside the
/// board's event loop: the exit handlers would then destroy our application object under the
/// running window and crash. With the board running, the process ends here instead, with 1 and
/// a line on standard error; the database rolls back whatever the sessions had open, and the
/// kiosk's unit starts the board again.
void endUnderRunningBoard()
{
    if (!boardRunning)
        return;
    char line[200];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const size_t stamp = std::strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S ", &local);
    const int n = std::snprintf(line + stamp, sizeof line - stamp, "kiv: %s; o quadro termina com 1\n",
                                displayLost ? "a conexão com a tela foi perdida com o quadro aberto"
                                            : "o programa foi encerrado com o quadro aberto");
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, qMin(sizeof line - 1, stamp + size_t(qMax(n, 0))));
    ::_exit(1);
}

int fail(const QString &text)
{
    failureText = text.toUtf8();
    return PKG_OVT05200_FAILED;
}

// The overloads of two service functions: the board's forms pass what the board read.
using Support::ServiceResult;
using SetStatusPedidoRec = ServiceResult (*)(const QString &, const QString &);
using SetStatusPedidoRecAlterado = ServiceResult (*)(const QString &, const QString &, bool &);
using SetFinalizaPedidos = ServiceResult (*)(const QString &, const QString &, const QString &);
using SetFinalizaPedidosLidos = ServiceResult (*)(const QString &, const QString &, const QString &,
                                                  const Platform::DataPacket &, bool &);

// Keeps every service function in the library, so hosts can call them.
[[maybe_unused]] __attribute__((used)) const void *const serviceFunctions[] = {
    reinterpret_cast<const void *>(&Srv_Ovt05200::getPedido),
    reinterpret_cast<const void *>(&Srv_Ovt05200::verifPedido),
    reinterpret_cast<const void *>(&Srv_Ovt05200::setUpdStatusVenda),
    reinterpret_cast<const void *>(&Srv_Ovt05200::getIdPago),
    reinterpret_cast<const void *>(&Srv_Ovt05200::GravaTimer),
    reinterpret_cast<const void *>(&Srv_Ovt05200::getPedidoFinalizado),
    reinterpret_cast<const void *>(static_cast<SetStatusPedidoRec>(&Srv_Ovt05200::setStatusPedidoRec)),
    reinterpret_cast<const void *>(static_cast<SetStatusPedidoRecAlterado>(&Srv_Ovt05200::setStatusPedidoRec)),
    reinterpret_cast<const void *>(&Srv_Ovt05200::getPromCombinada),
    reinterpret_cast<const void *>(&Srv_Ovt05200::getProdCombinado),
    reinterpret_cast<const void *>(static_cast<SetFinalizaPedidos>(&Srv_Ovt05200::setFinalizaPedidos)),
    reinterpret_cast<const void *>(static_cast<SetFinalizaPedidosLidos>(&Srv_Ovt05200::setFinalizaPedidos)),
};

} // namespace

extern "C" {

int Initialize(void)
{
    failureText.clear();
    try {
        // before the application starts its threads
        Support::Clock::fixSystemZone();
        if (!QCoreApplication::instance()) {
            // before the application object, whose own notices go through it too
            Platform::useProgramLog();
            ownApplication = std::make_unique<QApplication>(applicationArgc, applicationArgv);
            // Registered after the application object, so it runs before what would destroy it.
            static const bool registered = std::atexit(endUnderRunningBoard) == 0;
            Q_UNUSED(registered);
            previousHandler = qInstallMessageHandler(filterMessages);
        }
        Platform::applyLogRules(QDir(Support::hostFolder()).filePath(QStringLiteral("KIVLOG.INI")));
        Support::installFailureReporter();
        return 0;
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Falha desconhecida ao iniciar o módulo."));
    }
}

void Finalize(void)
{
    snapshot.reset();
    snapshotting = false;
    Platform::setFailureReporter(nullptr);
    if (ownApplication) {
        qInstallMessageHandler(previousHandler);
        ownApplication.reset();
    }
}

int ControlePedidos(char *text, size_t size)
{
    failureText.clear();
    if (!text || size == 0)
        return fail(QStringLiteral("O texto de retorno não foi fornecido."));
    if (!QCoreApplication::instance())
        return fail(QStringLiteral("O módulo não foi iniciado (Initialize)."));
    try {
        QString stRetornoTela = QString::fromUtf8(text, qsizetype(strnlen(text, size)));
        struct Running
        {
            Running() { boardRunning = true; }
            ~Running() { boardRunning = false; }
        } running;
        Cli_Ovt05200::ControlePedidos(stRetornoTela);
        const QByteArray result = stRetornoTela.toUtf8();
        if (size_t(result.size()) >= size)
            return fail(QStringLiteral("O texto de retorno não cabe no espaço fornecido."));
        std::memcpy(text, result.constData(), size_t(result.size()) + 1);
        return PKG_OVT05200_COMPLETED;
    } catch (const Platform::SilentAbort &) {
        return PKG_OVT05200_ABORTED;
    } catch (const Platform::Failure &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Falha desconhecida no Controle de Pedidos."));
    }
}

const char *Pkg_Ovt05200_FailureText(void)
{
    return failureText.constData();
}

void Pkg_Ovt05200_SetSnapshot(const char *path)
{
    if (path && *path)
        snapshot = std::make_unique<Pkg_Ovt05200::TBoardSnapshot>(QString::fromUtf8(path));
    else
        snapshot.reset();
    snapshotting = bool(snapshot);
}

} // extern "C"

namespace Pkg_Ovt05200 {

void StartTrans() { Srv_Ovt05200::ensureDataModule().StartTrans(); }
void CommitTrans() { Srv_Ovt05200::ensureDataModule().CommitTrans(); }
void RollbackTrans() { Srv_Ovt05200::ensureDataModule().RollbackTrans(); }
QString PrxPedidoKiv(const QString &stFilial, int inQtCodigos)
{
    return Srv_Ovt05200::ensureDataModule().PrxPedidoKiv(stFilial, inQtCodigos);
}

} // namespace Pkg_Ovt05200
