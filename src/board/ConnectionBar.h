#pragma once

#include "platform/Failure.h"

#include <QDateTime>
#include <QLabel>
#include <QString>

namespace Cli_Ovt05200 {

/// On the top bar while the board's refreshes fail: "Sem conexão com o banco desde HH:MM:SS —
/// tentando de novo", "Banco ocupado desde ..." while another session holds a lock, or "Banco não
/// responde desde ..." while a statement gets no answer, in white on red. It takes no key and
/// waits for none: the board keeps its last good board under it and goes on retrying. The first
/// refresh that works takes it away.
class ConnectionBar : public QLabel
{
    Q_OBJECT
public:
    /// semConexao, ocupado and semResposta are the texts, each with "%s" where the time goes.
    ConnectionBar(const QString &semConexao, const QString &ocupado, const QString &semResposta,
                  QWidget *parent = nullptr);

    /// A refresh failed with a failure of that kind: shown from the first failure of a run of
    /// them, at its time, in the words of the latest one's kind (busy for a lock wait or a
    /// conflict, no answer for a statement given up, no connection for anything else).
    void falhou(Platform::FailureKind tipo);
    /// A refresh worked: the bar goes.
    void conectado();
    /// A statement sent at since has had no answer for seconds (told while it still waits): the
    /// bar says so from then, unless it has been answered meanwhile.
    void semResposta(const QDateTime &since);

    /// When the run of failures began; invalid while the refreshes work.
    QDateTime desde() const { return m_desde; }

private:
    QString m_semConexao, m_ocupado, m_semResposta;
    QDateTime m_desde;
};

} // namespace Cli_Ovt05200
