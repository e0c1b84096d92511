/*
 * Plays the load of one kitchen board against the service functions until a deadline, collecting
 * counts and error texts in a Figures. run() repeats refresh() at a fixed period; each round reads
 * the orders, writes times back, reads again and then may issue one random cook's command based on
 * that second read. Failures are recorded rather than thrown, and only a failed order read cuts a
 * round short. The sector from the first read is kept in m_sector for the bulk finish.
 */
#include "SoakBoard.h"

#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/Retry.h"
#include "support/TextHelpers.h"

#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

using namespace Srv_Ovt05200;

namespace {

const QString kFilial = QStringLiteral("0001");

QString cell(const Platform::DataPacket &packet, int row, const char *column)
{
    return packet.rows[row][packet.columnIndex(QLatin1String(column))].toString();
}

/// Hours and minutes from the order to now, as the board writes them ("HHMM00").
QString elapsed(const QDateTime &from)
{
    // An order dated in the future counts as zero minutes, never negative.
    const qint64 minutes = qMax<qint64>(0, from.secsTo(QDateTime::currentDateTime()) / 60);
    // Only the hours are capped, to stay at two digits: 125 h 10 min gives hours 99 and minutes
    // 10.
    return QStringLiteral("%1%200").arg(qMin<qint64>(99, minutes / 60), 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void SoakBoard::failed(Figures &figures, const QString &where, const QString &text)
{
    // simplified() folds line breaks and runs of spaces, so each failure stays one line of text.
    ++figures.failures;
    figures.failureTexts << where + QStringLiteral(": ") + text.simplified();
}

QString SoakBoard::caixa() const
{
    // boards of a sector (register 001) and boards of every sector (register 002)
    return m_index % 2 ? QStringLiteral("002") : QStringLiteral("001");
}

void SoakBoard::refresh(Figures &figures)
{
    const QString caixa = this->caixa();
    QString setor;
    const QDate hoje = QDate::currentDate();
    ServiceResult read = getPedido(setor, kFilial, caixa, hoje);
    if (read.isFailure())
        return failed(figures, QStringLiteral("getPedido"), read.failureText());
    m_sector = setor;

    // every line's elapsed time in one statement, as the refresh writes them
    {
        const Platform::DataPacket &p = read.packet();
        // One entry per line read, each with its own status and the same constant time, not the
        // result of elapsed().
        QList<TempoPedido> writes;
        for (int i = 0; i < p.rows.size(); ++i)
            writes.append({cell(p, i, "NRPEDIDOKIV"), cell(p, i, "IDSTATUSPEDKIV"), QStringLiteral("000100")});
        const ServiceResult result = setUpdStatusVendaConjunto(kFilial, writes);
        if (result.isFailure())
            failed(figures, QStringLiteral("setUpdStatusVenda"), result.failureText());
    }

    // Read again so that the timers and commands below work on the rows as they stand after the
    // writes.
    read = getPedido(setor, kFilial, caixa, hoje);
    if (read.isFailure())
        return failed(figures, QStringLiteral("getPedido"), read.failureText());
    const Platform::DataPacket board = read.packet();

    // the eight lowest orders, with the highest line of each and its date
    QMap<QString, std::pair<QString, QDateTime>> orders;
    for (int i = 0; i < board.rows.size(); ++i) {
        auto &order = orders[cell(board, i, "NRPEDIDOKIV")];
        // Compared as text, which follows the numbers only at equal width: "009" then "010" keeps
        // "010". The first row meets an empty string, which sorts below any number.
        order.first = qMax(order.first, cell(board, i, "NRITPEDIDOKIV"));
        order.second = board.rows[i][board.columnIndex(QStringLiteral("DTPEDIDOKIV"))].toDateTime();
    }
    // QMap keeps its keys sorted, so the first eight are the lowest as text; with fewer orders
    // mid() returns them all.
    QStringList shown = orders.keys().mid(0, 8);

    Platform::ClientDataSet times;
    for (const char *field : {"CDFILIAL", "NRPEDIDOKIV", "QTTEMPOPEDKIV"})
        times.addFieldDef(QLatin1String(field), Platform::FieldType::String, 10);
    times.createDataSet();
    for (const QString &nr : shown) {
        times.append();
        times.fieldByName(QStringLiteral("CDFILIAL")).setAsString(kFilial);
        times.fieldByName(QStringLiteral("NRPEDIDOKIV")).setAsString(nr);
        times.fieldByName(QStringLiteral("QTTEMPOPEDKIV")).setAsString(elapsed(orders[nr].second));
        times.post();
    }
    if (!shown.isEmpty() && !GravaTimerConjunto(times.packet()))
        failed(figures, QStringLiteral("GravaTimer"), QStringLiteral("falso"));

    // The contents of these two reads are not used; they add their load and can only add failures.
    const ServiceResult promocoes = getPromCombinada(kFilial);
    if (promocoes.isFailure())
        failed(figures, QStringLiteral("getPromCombinada"), promocoes.failureText());
    QString filial = kFilial;
    const ServiceResult produtos = getProdCombinado(filial);
    if (produtos.isFailure())
        failed(figures, QStringLiteral("getProdCombinado"), produtos.failureText());
    ++figures.refreshes;

    // the cook's commands between refreshes
    QRandomGenerator random(m_seed++ * 7919u + quint32(m_index));
    // One draw picks the command: with orders shown, 45 % finish one, 15 % recover one, 1 % finish
    // in bulk and 39 % do nothing. With none shown, a draw of 0.30 falls through to the recovery.
    const double dice = random.generateDouble();
    if (!shown.isEmpty() && dice < 0.45) {
        const QString nr = shown[int(random.bounded(quint32(shown.size())))];
        const ResultadoStatus done = setUpdStatusVenda(kFilial, nr, QStringLiteral("4"), elapsed(orders[nr].second),
                                                       orders[nr].first);
        // An answer of NovosItens counts neither as a finish nor as a failure.
        if (done.isFailure())
            failed(figures, QStringLiteral("finalização"), done.failureText());
        else if (done.alteracao() != Alteracao::NovosItens)
            ++figures.finishes;
    } else if (dice < 0.60) {
        const ServiceResult list = getPedidoFinalizado(kFilial);
        if (list.isFailure()) {
            failed(figures, QStringLiteral("getPedidoFinalizado"), list.failureText());
        } else if (!list.packet().rows.isEmpty()) {
            const ServiceResult back = setStatusPedidoRec(kFilial, cell(list.packet(), 0, "NRPEDIDOKIV"));
            if (back.isFailure())
                failed(figures, QStringLiteral("recuperação"), back.failureText());
            else
                ++figures.recoveries;
        }
    } else if (dice < 0.61) {
        bool novos = false;
        const ServiceResult bulk = setFinalizaPedidos(kFilial, m_sector, this->caixa(), board, novos);
        if (bulk.isFailure())
            failed(figures, QStringLiteral("setFinalizaPedidos"), bulk.failureText());
        else if (!novos)
            ++figures.bulkFinishes;
    }
}

SoakBoard::Figures SoakBoard::run(const QDeadlineTimer &deadline)
{
    Figures figures;
    m_seed = quint32(QDateTime::currentMSecsSinceEpoch());
    // the boards do not tick together
    QThread::msleep(quint64(QRandomGenerator::global()->bounded(m_periodMs)));
    while (!deadline.hasExpired()) {
        // Started before the refresh, so its duration is part of the period: with 15000 ms, a 400
        // ms refresh leaves 14600 ms to sleep. An overrun starts the next round at once, and the
        // sleep is cut at the deadline.
        QDeadlineTimer next(m_periodMs);
        refresh(figures);
        const qint64 rest = qMin(next.remainingTime(), deadline.remainingTime());
        if (rest > 0)
            QThread::msleep(quint64(rest));
    }
    if (TrdmControlePedido *rdm = rdmControlePedido())
        rdm->adcControlePedido.close();
    figures.retries = Platform::conflictRetries();
    return figures;
}
