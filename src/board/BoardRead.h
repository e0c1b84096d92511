#pragma once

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
    /// The board query's rows (the refresh's second read): one row per open line.
    Platform::DataPacket pedidos;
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
