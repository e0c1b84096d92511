/*
 * Builds DialogRequests for the module's notices, questions and service failures and hands them to
 * the DialogService that is current when the call is made. Questions come back with that service's
 * answer. A failed ServiceResult has its text put together by failureReport, is shown, and then
 * leaves MensagemMetodo as an exception. failureReport itself opens no dialog, so it can word a
 * failure without showing it.
 */
#include "Mensagem.h"

#include "DialogService.h"
#include "platform/Failure.h"
#include "platform/ui/EventGuard.h"

namespace Support {

namespace {

// Leaves padraoNao and teclaSim at their defaults, false and 0; a caller that needs them sets them
// on the returned request.
DialogRequest makeRequest(const QString &text, const QString &t2, const QString &t3, const QString &questionFlag,
                          int messageType, const QString &t6, const QString &schemeId, int n8)
{
    DialogRequest request;
    request.text = text;
    request.t2 = t2;
    request.t3 = t3;
    request.questionFlag = questionFlag;
    request.messageType = messageType;
    request.t6 = t6;
    request.schemeId = schemeId;
    request.n8 = n8;
    return request;
}

} // namespace

bool Mensagem(const QString &text, const QString &t2, const QString &t3, const QString &questionFlag,
              int messageType, const QString &t6, const QString &schemeId, int n8,
              Platform::ClientDataSet *)
{
    return DialogService::current().show(makeRequest(text, t2, t3, questionFlag, messageType, t6, schemeId, n8));
}

bool PerguntaPadraoNao(const QString &text, const QString &schemeId, int teclaSim)
{
    // The flag "S" must stay: ScriptedDialogService answers no to any other flag, without taking
    // from its queue.
    DialogRequest request =
        makeRequest(text, QString(), QStringLiteral("N"), QStringLiteral("S"), 0, QString(), schemeId, 0);
    request.padraoNao = true;
    request.teclaSim = teclaSim;
    return DialogService::current().show(request);
}

void AvisoBreve(const QString &text, const QString &schemeId, int ms)
{
    DialogService::current().flash(
        makeRequest(text, QString(), QStringLiteral("N"), QStringLiteral("N"), 0, QString(), schemeId, 0), ms);
}

QString failureReport(const QString &service, const QString &unit, const QString &detail,
                      const QString &code, const QString &failureText)
{
    QString where = detail;
    // Detail "Mesa 4" with code "12" gives "Mesa 4 - código 12"; without a detail the separator
    // goes too.
    if (!code.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(" - ")) + QStringLiteral("código ") + code;
    // Both values go in with one arg call, so a "%2" inside service stays as text.
    QString report = QStringLiteral("Falha em %1 (%2)").arg(service, unit);
    if (!where.isEmpty())
        report += QLatin1Char('\n') + where;
    return report + QStringLiteral("\n\n") + failureText;
}

Platform::DataPacket MensagemMetodo(const ServiceResult &result, bool, int, const QString &service,
                                    const QString &unit, const QString &detail, const QString &code)
{
    if (result.isPacket())
        return result.packet();
    if (result.isFailure()) {
        const QString report = failureReport(service, unit, detail, code, result.failureText());
        // Shown before the throw, since SilentAbort carries no text from here.
        Mensagem(report, QString(), QStringLiteral("N"), QStringLiteral("N"), 3, QString(), QString(), 0, nullptr);
        // The operator has been told; the caller's step ends here without a second dialog.
        throw Platform::SilentAbort();
    }
    return Platform::DataPacket();
}


void installFailureReporter()
{
    // Captures nothing and reaches the service through Mensagem, so a service installed later gets
    // these reports too.
    Platform::setFailureReporter([](const QString &message) {
        Mensagem(message, QString(), QStringLiteral("N"), QStringLiteral("N"), 3, QString(), QString(), 0,
                 nullptr);
    });
}

} // namespace Support
