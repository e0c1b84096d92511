// kiv-admin quadros: the boards of the store as their heartbeats tell them, for the back office.
#include "AdminCommand.h"

#include "data_service/ServiceFunctions.h"
#include "platform/dataset/DataPacket.h"
#include "platform/db/ConnectionSecrets.h"

#include <QDateTime>
#include <QTextStream>

namespace {

/// A board silent this long is down: a working board writes every 30 seconds.
constexpr int kForaDoArSegundos = 120;

// Gives a moment as text for the table: "-" for null, a fixed pattern for a QDateTime, and
// otherwise the first 19 characters, the length of yyyy-MM-dd HH:mm:ss, which cuts off a fraction
// of a second. The status test below compares these texts, so the fields must keep running from
// year down to second.
QString quando(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("-");
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString().left(19);
}

// Turns seconds into the largest unit that still gives at least 2, rounding down: 119 is "há 119
// s", 120 is "há 2 min", 7199 is "há 119 min" and 7200 is "há 2 h". Minutes, hours and days
// therefore never need a singular form.
QString idade(qlonglong segundos)
{
    // A heartbeat ahead of the clock it is measured against would give a negative age; it is shown
    // as 0 s.
    if (segundos < 0)
        segundos = 0;
    if (segundos < 120)
        return QStringLiteral("há %1 s").arg(segundos);
    if (segundos < 2 * 3600)
        return QStringLiteral("há %1 min").arg(segundos / 60);
    if (segundos < 2 * 86400)
        return QStringLiteral("há %1 h").arg(segundos / 3600);
    return QStringLiteral("há %1 dias").arg(segundos / 86400);
}

const AdminCommand quadros(
    {.name = "quadros",
     .summary = "lista os quadros pelo último batimento de cada um: no ar, falhando ou fora do ar (calado há mais "
                "de 2 minutos)"},
    [](const AdminArgs &) {
        const Support::ServiceResult result = Srv_Ovt05200::getQuadros();
        if (result.isFailure()) {
            // The failure text can quote connection details, so passwords are taken out before it
            // is printed.
            QString text = Platform::withoutPasswords(result.failureText());
            if (text.contains(QLatin1String("KIVQUADRO"), Qt::CaseInsensitive))
                text += QStringLiteral(" (a tabela KIVQUADRO é criada por kiv-admin schema)");
            adminErr() << "kiv-admin: " << text << Qt::endl;
            return 1;
        }
        const Platform::DataPacket packet = result.isPacket() ? result.packet() : Platform::DataPacket{};
        // Reads a cell by column name. QList::value gives a null QVariant for an index outside the
        // row instead of failing.
        const auto at = [&](const QVariantList &row, const char *column) {
            return row.value(packet.columnIndex(QLatin1String(column)));
        };
        // The headings are the first row, so they count towards the column widths, and
        // rows.first() is there even with no boards.
        QList<QStringList> rows = {{"FILIAL", "CAIXA", "SETOR", "SITUAÇÃO", "BATIMENTO", "ÚLTIMA ATUALIZAÇÃO",
                                    "ÚLTIMA FALHA", "COMPUTADOR", "VERSÃO"}};
        QStringList falhas;
        int foraDoAr = 0;
        for (const QVariantList &row : packet.rows) {
            const qlonglong segundos = at(row, "QTSEGUNDOS").toLongLong();
            const QVariant ok = at(row, "DTULTATUOK");
            const QVariant falha = at(row, "DTULTFALHA");
            QString situacao = QStringLiteral("no ar");
            // Silence is tested first and wins over a recorded failure. Exactly 120 seconds is
            // still "no ar"; 121 is "fora do ar". A board within the limit is "falhando" when its
            // last failure is later than its last good update, or when it never had one.
            if (segundos > kForaDoArSegundos) {
                situacao = QStringLiteral("fora do ar");
                ++foraDoAr;
            } else if (!falha.isNull() && (ok.isNull() || quando(falha) > quando(ok))) {
                situacao = QStringLiteral("falhando");
            }
            const QString caixa = at(row, "CDCAIXA").toString();
            rows.append({at(row, "CDFILIAL").toString(), caixa, at(row, "CDSETOR").toString(), situacao, idade(segundos),
                         quando(ok), quando(falha), at(row, "NMHOST").toString(), at(row, "DSVERSAO").toString()});
            // The failure text is listed even for a board that has since recovered, as long as it
            // is not empty.
            if (!falha.isNull() && !at(row, "DSULTFALHA").toString().isEmpty())
                falhas << QStringLiteral("caixa %1 em %2: %3").arg(caixa, quando(falha), at(row, "DSULTFALHA").toString());
        }
        if (packet.rows.isEmpty()) {
            adminOut() << "Nenhum quadro gravou batimento neste banco." << Qt::endl;
            return 0;
        }
        QList<int> widths(rows.first().size(), 0);
        for (const QStringList &row : rows)
            for (int c = 0; c < row.size(); ++c)
                widths[c] = qMax(widths[c], int(row[c].size()));
        for (const QStringList &row : rows) {
            QStringList cells;
            // The last cell is left unpadded so that lines carry no trailing spaces.
            for (int c = 0; c < row.size(); ++c)
                cells << (c + 1 < row.size() ? row[c].leftJustified(widths[c]) : row[c]);
            adminOut() << cells.join(QStringLiteral("  ")) << '\n';
        }
        if (!falhas.isEmpty())
            adminOut() << "\nÚltimas falhas:\n  " << falhas.join(QStringLiteral("\n  ")) << '\n';
        adminOut() << "\n" << packet.rows.size() << (packet.rows.size() == 1 ? " quadro, " : " quadros, ") << foraDoAr
                   << " fora do ar." << Qt::endl;
        return 0;
    });

} // namespace
