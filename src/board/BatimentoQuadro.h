#pragma once

#include "data_service/ServiceFunctions.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;

namespace Platform {
class Worker;
}

namespace Cli_Ovt05200 {

/// The board's heartbeat in KIVQUADRO: its branch, register and sector, the version, the
/// computer, when its last refresh worked and its last failure, so that the back office sees
/// which boards run (kiv-admin quadros). It hears of each refresh's end from the board, writes
/// the first time one ends and then at most every IntervaloMs, on the board's worker after the
/// jobs before it; the window's thread never waits for it. A write that fails is told once in
/// the log and shows nothing: the cook meets a lost database through the refresh alone.
class BatimentoQuadro : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervaloMs = 30000;

    BatimentoQuadro(Platform::Worker &worker, QObject *parent = nullptr);

    /// A refresh of the board of that branch, register and sector ended, with its failure text
    /// (empty when it worked).
    void atualizacaoTerminou(const QString &filial, const QString &caixa, const QString &setor, const QString &falha);

    /// The clock of the writes (timBatimento).
    QTimer *timer() const { return m_timer; }
    /// The writes done since the window opened, and the failure text of the last (empty: written).
    int escritas() const { return m_escritas; }
    const QString &ultimaFalha() const { return m_ultimaFalha; }

signals:
    /// After each write: its failure text, empty when written.
    void gravou(const QString &falha);

private:
    void grava();

    Platform::Worker &m_worker;
    QTimer *m_timer = nullptr;
    Srv_Ovt05200::Batimento m_estado;
    bool m_conhecido = false; ///< a refresh has ended: the board knows who it is
    bool m_emCurso = false;   ///< a write is on the worker
    bool m_falhando = false;  ///< the last write failed (told in the log once)
    int m_escritas = 0;
    QString m_ultimaFalha;
};

} // namespace Cli_Ovt05200
