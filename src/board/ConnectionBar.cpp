/*
 * Keeps one label in step with a run of failed refreshes, whose start is held in m_desde. falhou
 * and semResposta set that time only while it is invalid, then rewrite the words and raise the
 * label. conectado invalidates it, so the next failure begins a new run.
 */
#include "board/ConnectionBar.h"

#include "platform/db/SessionWatch.h"
#include "support/Clock.h"

#include <QFont>

namespace Cli_Ovt05200 {

ConnectionBar::ConnectionBar(const QString &semConexao, const QString &ocupado, const QString &semResposta,
                             QWidget *parent)
    : QLabel(parent), m_semConexao(semConexao), m_ocupado(ocupado), m_semResposta(semResposta)
{
    setObjectName(QStringLiteral("barConexao"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("QLabel { background: #d00000; color: white; border-radius: 8px; padding: 2px 6px; }"));
    // clicks go through to nothing: the bar only tells
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ConnectionBar::falhou(Platform::FailureKind tipo)
{
    if (!m_desde.isValid())
        m_desde = Support::Clock::now();
    QString texto = Platform::isBusy(tipo)                     ? m_ocupado
                    : tipo == Platform::FailureKind::NoAnswer ? m_semResposta
                                                              : m_semConexao;
    // replace edits texto, a copy, so the member keeps its "%s" for the next failure.
    setText(texto.replace(QStringLiteral("%s"), m_desde.toString(QStringLiteral("HH:mm:ss"))));
    show();
    raise();
}

void ConnectionBar::semResposta(const QDateTime &since)
{
    // told from another thread a moment ago: the statement may have been answered since
    if (!Platform::stalledSince().isValid())
        return;
    // since is compared with the system clock but m_desde follows Support::Clock, so only the
    // elapsed span carries over: sent 12 s ago gives a start 12 s before Clock::now(). A since in
    // the future counts as 0.
    if (!m_desde.isValid())
        m_desde = Support::Clock::now().addMSecs(-qMax<qint64>(0, since.msecsTo(QDateTime::currentDateTime())));
    QString texto = m_semResposta;
    setText(texto.replace(QStringLiteral("%s"), m_desde.toString(QStringLiteral("HH:mm:ss"))));
    show();
    raise();
}

void ConnectionBar::conectado()
{
    m_desde = QDateTime();
    clear();
    hide();
}

} // namespace Cli_Ovt05200
