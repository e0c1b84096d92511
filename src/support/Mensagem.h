#pragma once

#include "DialogService.h"
#include "ServiceResult.h"

#include <QString>
#include <QVariant>

namespace Platform { class ClientDataSet; }

namespace Support {

/// Shows text in a modal dialog of the board's look through the current DialogService.
/// Question flag "S": a yes/no question, true for yes. "N": a notice. Message type 3: error.
bool Mensagem(const QString &text, const QString &t2, const QString &t3, const QString &questionFlag,
              int messageType, const QString &t6, const QString &schemeId, int n8,
              Platform::ClientDataSet *table);

/// A question (message type 0) that answers no unless the operator takes a step towards yes:
/// Enter answers the button that stands marked, "Não" when it opens; keypad 4 or Left moves to
/// "Sim", keypad 6 or Right back to "Não"; teclaSim (a key code, 0 for none) answers yes at once.
/// True for yes.
bool PerguntaPadraoNao(const QString &text, const QString &schemeId, int teclaSim = 0);

/// A notice (message type 0) that closes by itself after about ms milliseconds, or at the next
/// key, which does nothing else. It needs no answer and waits for nothing: the caller goes on.
void AvisoBreve(const QString &text, const QString &schemeId, int ms = 1500);

/// Checks a service result. A packet is returned for loading; the empty value returns an empty
/// packet. A failure text is shown once, in one error dialog naming the service, unit, detail and
/// code, and then raises Platform::SilentAbort so the caller's step ends with no second dialog.
/// Work off the window's thread (the board's refresh job) words its failures with failureReport
/// and hands them back instead.
Platform::DataPacket MensagemMetodo(const ServiceResult &result, bool flag, int n, const QString &service,
                                    const QString &unit, const QString &detail, const QString &code);

/// The text of the failure dialog: "Falha em <service> (<unit>)", the detail and code on the
/// next line (when there are any), a blank line and the failure text.
QString failureReport(const QString &service, const QString &unit, const QString &detail,
                      const QString &code, const QString &failureText);

/// Makes every guarded event handler report its failures as an error notice (message type 3).
void installFailureReporter();

} // namespace Support
