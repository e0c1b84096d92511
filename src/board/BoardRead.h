#pragma once

#include "board/QueueSummary.h"
#include "platform/Failure.h"
#include "platform/dataset/DataPacket.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Cli_Ovt05200 {

/// What one refresh job hands the window: everything the refresh read and found on the
/// worker's session, in one piece. The window asks the database nothing more to show it.
struct BoardRead
{
    /// The board query's rows were read: the board is built again from them. False when the
    /// refresh failed before they came; the last good board then stays as it is.
    bool lido = false;
    /// The register's production sector, as the reads gave it.
    QString stCdSetor;
    /// The board query's rows (the refresh's second read): one row per open line, in board
    /// order (oldest order time first, then by number), each order's lines together as read.
    Platform::DataPacket pedidos;
    /// The orders of pedidos in board order, the row each one's lines begin at (ordem.size() + 1
    /// entries, the last one the row count), and where each order stands in ordem.
    QStringList ordem;
    QList<int> inicios;
    QHash<QString, int> posicao;
    /// Every order of pedidos for the queue label, which leaves out those on the slots.
    QueueSummary fila;
    /// What the change probe compares the database's summary with.
    qlonglong linhas = 0, espera = 0, cancelados = 0;
    QString ultimoPedido;
    /// The lines the previous read had and this one has not: of orders still read (order ->
    /// line -> row) and of orders this one no longer has at all.
    QHash<QString, QHash<QString, QVariantList>> linhasSumidas, pedidosSumidos;
    /// The fields above were made from pedidos (preparaParaAJanela): a read made elsewhere (a
    /// test's) is prepared when the model takes it.
    bool preparada = false;
    /// The combination lookups; a lookup not read (promLida, prodLido false) keeps the last.
    Platform::DataPacket promCombinada, prodCombinado;
    bool promLida = false, prodLido = false;
    /// The paid flag of each tab order the refresh's page shows, as the database answered ("S",
    /// "N", or the failure text, which counts as unpaid).
    QHash<QString, QString> idPago;
    /// Of the orders the previous read had and this one has not, those whose every tab line is
    /// gone at the point of sale (removed there, not finished).
    QStringList removidos;
    /// What the refresh could not do, for the top bar; empty when it did all; and its kind, for
    /// the bar's words.
    QString falha;
    Platform::FailureKind tipoFalha = Platform::FailureKind::Other;
    /// The failure that ended the refresh's reads, for the log; empty when they all worked.
    QString falhaLeitura;
    /// How long the job took, in milliseconds, and its steps: both reads, the elapsed-time write,
    /// the shown times, the lookups, and the checks of the page (removed lines, paid flags,
    /// lateness marks).
    qint64 ms = 0;
    double msLeituras = 0, msStatus = 0, msTempos = 0, msConsultas = 0, msPagina = 0;
};

} // namespace Cli_Ovt05200
