#include "board/ConnectionBar.h"

#include "platform/db/Connection.h"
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

bool ConnectionBar::ehBloqueio(const QString &textoFalha)
{
    // SQLite, PostgreSQL, SQL Server and Oracle words for a lock wait that gave up
    static const char *const bloqueios[] = {"database is locked", "database table is locked", "lock timeout",
                                            "could not obtain lock", "deadlock", "lock request time out",
                                            "ORA-00054", "ORA-30006", "55P03", "40P01"};
    for (const char *b : bloqueios)
        if (textoFalha.contains(QLatin1String(b), Qt::CaseInsensitive))
            return true;
    return false;
}

void ConnectionBar::falhou(const QString &textoFalha)
{
    if (!m_desde.isValid())
        m_desde = Support::Clock::now();
    QString texto = ehBloqueio(textoFalha)                              ? m_ocupado
                    : Platform::Connection::showsNoAnswer(textoFalha) ? m_semResposta
                                                                        : m_semConexao;
    setText(texto.replace(QStringLiteral("%s"), m_desde.toString(QStringLiteral("HH:mm:ss"))));
    show();
    raise();
}

void ConnectionBar::semResposta(const QDateTime &since)
{
    // told from another thread a moment ago: the statement may have been answered since
    if (!Platform::stalledSince().isValid())
        return;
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
