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
#include <cstring>
#include <memory>

namespace {

/// The application object, when the host had none and Initialize made it.
std::unique_ptr<QApplication> ownApplication;
int applicationArgc = 1;
char applicationName[] = "Pkg_Ovt05200";
char *applicationArgv[] = {applicationName, nullptr};

thread_local QByteArray failureText;
std::unique_ptr<Pkg_Ovt05200::TBoardSnapshot> snapshot;

int fail(const QString &text)
{
    failureText = text.toUtf8();
    return PKG_OVT05200_FAILED;
}

// The overloads of two service functions: the board's forms pass what the board read.
using Support::ServiceResult;
using SetUpdStatusVenda = ServiceResult (*)(const QString &, const QString &, const QString &, const QString &);
using SetUpdStatusVendaVisto = ServiceResult (*)(const QString &, const QString &, const QString &, const QString &,
                                                 const QString &, bool &);
using SetFinalizaPedidos = ServiceResult (*)(const QString &, const QString &);
using SetFinalizaPedidosLidos = ServiceResult (*)(const QString &, const QString &, const Platform::DataPacket &, bool &);

// Keeps every service function in the library, so hosts can call them.
[[maybe_unused]] __attribute__((used)) const void *const serviceFunctions[] = {
    reinterpret_cast<const void *>(&Srv_Ovt05200::getPedido),
    reinterpret_cast<const void *>(&Srv_Ovt05200::verifPedido),
    reinterpret_cast<const void *>(static_cast<SetUpdStatusVenda>(&Srv_Ovt05200::setUpdStatusVenda)),
    reinterpret_cast<const void *>(static_cast<SetUpdStatusVendaVisto>(&Srv_Ovt05200::setUpdStatusVenda)),
    reinterpret_cast<const void *>(&Srv_Ovt05200::getIdPago),
    reinterpret_cast<const void *>(&Srv_Ovt05200::GravaTimer),
    reinterpret_cast<const void *>(&Srv_Ovt05200::getPedidoFinalizado),
    reinterpret_cast<const void *>(&Srv_Ovt05200::setStatusPedidoRec),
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
        if (!QCoreApplication::instance())
            ownApplication = std::make_unique<QApplication>(applicationArgc, applicationArgv);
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
    Platform::setFailureReporter(nullptr);
    ownApplication.reset();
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
