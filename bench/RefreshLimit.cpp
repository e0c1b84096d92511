/*
 * Rewrites the traced statements of one refresh into a shorter list meant to leave the database in
 * the same state. Each statement is first matched by its SQL text to a catalogue component, giving
 * a Call with values by name. Then of() keeps, merges or drops the calls by component: row-by-row
 * inserts and marks become one statement per table, and status and time writes are folded in
 * memory into one UPDATE. The writes go inside one transaction and the closing reads follow its
 * commit. RefreshBench passes of() to the trace, which uses it for the limit timed beside the
 * floor.
 */
#include "RefreshLimit.h"

#include "data_service/StatementCatalog.h"
#include "platform/Failure.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <map>

using Platform::DbKind;
using Statement = StatementTrace::Statement;

namespace {

/// A traced statement read by its component: the values by parameter name.
struct Call
{
    // The catalogue name, or the upper-cased first word of the SQL when the text is not in the
    // catalogue.
    QString component;
    // Empty for a text outside the catalogue; a name that is absent reads as an invalid QVariant.
    QHash<QString, QVariant> values;
};

/// The component each traced SQL text belongs to, with its parameter names in order.
const QHash<QString, std::pair<QString, QStringList>> &components(DbKind kind)
{
    // Filled once per database kind, on the first call for it, because the same component may have
    // a different SQL form on each.
    static QHash<int, QHash<QString, std::pair<QString, QStringList>>> byKind;
    auto &known = byKind[int(kind)];
    if (known.isEmpty()) {
        const auto &catalog = Srv_Ovt05200::StatementCatalog::instance();
        for (const QString &name : catalog.components(kind)) {
            // The key is the SQL after its named placeholders are parsed, which is the form callOf
            // compares traced text with. Two components with identical SQL would share one entry,
            // the later one replacing the earlier.
            const auto placeholders = Platform::Query::parsePlaceholders(catalog.form(name, kind));
            known.insert(placeholders.sql, {name, placeholders.names});
        }
    }
    return known;
}

// The match is on the exact text, so a change in how the SQL is parsed or traced would make calls
// fall out of the limit without an error.
Call callOf(const Statement &st, DbKind kind)
{
    // The number draw is recognised by its opening words instead of the catalogue. Its branch, the
    // first bound value, is the one value kept.
    if (st.sql.startsWith(QLatin1String("INSERT INTO KIVNUMERACAO")))
        return {QStringLiteral("PrxPedidoKiv"), {{QStringLiteral("CDFILIAL"), st.values.value(0)}}};
    const auto found = components(kind).constFind(st.sql);
    // An unknown "update X ..." becomes the component "UPDATE". That equals none of the names of()
    // looks for, so the statement is left out of the result.
    if (found == components(kind).constEnd())
        return {st.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper(), {}};
    Call call{found->first, {}};
    // Names and values pair up by position; the shorter list ends the pairing.
    for (int i = 0; i < found->second.size() && i < st.values.size(); ++i)
        call.values.insert(found->second[i], st.values[i]);
    return call;
}

/// A list bound by the grouped writes: an array literal on PostgreSQL, a JSON array elsewhere.
QStringList unpacked(const QString &list, DbKind kind)
{
    QStringList out;
    // Elements are read as strings, so a JSON number would come out empty; text that is not a JSON
    // array gives an empty list.
    if (kind != DbKind::PostgreSQL) {
        for (const QJsonValue &v : QJsonDocument::fromJson(list.toUtf8()).array())
            out << v.toString();
        return out;
    }
    QString item;
    bool quoted = false;
    // Starts after the opening brace and stops before the closing one. For {"a,b",c} the quoted
    // comma stays in its item, giving a,b and c.
    for (int i = 1; i + 1 < list.size(); ++i) {
        const QChar c = list[i];
        // Inside quotes a backslash makes the next character plain text, so an escaped quote does
        // not end the item.
        if (c == QLatin1Char('\\') && quoted) {
            item += list[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            out << item;
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no comma after it and is added here. The size check keeps {} an empty
    // list, while {""} still yields one empty item.
    if (list.size() > 2)
        out << item;
    return out;
}

QString literal(const QVariant &v, DbKind kind)
{
    return StatementTrace::literal(v, kind);
}

/// WITH V(columns) AS (VALUES rows): the rows of a set-based statement, as literals.
QString valuesOf(const QStringList &columns, const QList<QVariantList> &rows, DbKind kind)
{
    // Needs at least one row, since VALUES with nothing after it is not valid SQL; each row must
    // have its cells in the order of columns.
    QStringList lines;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << literal(v, kind);
        lines << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // Both texts go in through one arg() call, so a literal that happens to contain %1 or %2 is
    // not substituted again.
    return QStringLiteral("WITH V(%1) AS (VALUES %2)\n").arg(columns.join(QStringLiteral(", ")), lines.join(QStringLiteral(",\n")));
}

// For a statement that binds nothing: its values, if it has some, are already written in the text.
Statement inlined(const QString &sql)
{
    return {sql, {}, true};
}

/// One INSERT of every row the refresh inserted one by one (the parameters are the columns).
Statement insertAll(const QString &table, const QList<Call> &calls, const QStringList &columns, DbKind kind)
{
    // Cells are fetched by column name, so the names in columns must match the component's
    // parameter names exactly. The callers check that calls is not empty.
    QStringList lines;
    for (const Call &c : calls) {
        QStringList cells;
        for (const QString &column : columns)
            cells << literal(c.values.value(column), kind);
        lines << QLatin1Char('(') + cells.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return inlined(QStringLiteral("INSERT INTO %1 (%2) VALUES\n%3")
                       .arg(table, columns.join(QStringLiteral(", ")), lines.join(QStringLiteral(",\n"))));
}

/// One UPDATE marking every source line the refresh marked one by one.
Statement markAll(const QString &table, const QList<Call> &calls, const QStringList &keys, DbKind kind)
{
    // CDFILIAL serves as both key and value, NRPEDIDOKIV is the value to store, and keys completes
    // the identity of the line.
    QStringList columns = {QStringLiteral("CDFILIAL"), QStringLiteral("NRPEDIDOKIV")};
    columns += keys;
    QList<QVariantList> rows;
    for (const Call &c : calls) {
        QVariantList row;
        for (const QString &column : columns)
            row << c.values.value(column);
        rows << row;
    }
    // Two conditions are built. The IN list (key, fromV) finds the lines by key; the equalities
    // (match) tie each line to its own row of V. Without the equalities a line would pair with
    // every row of V and could receive another order's number.
    QStringList match = {QStringLiteral("%1.CDFILIAL = V.CDFILIAL").arg(table)};
    QStringList key = {QStringLiteral("%1.CDFILIAL").arg(table)}, fromV = {QStringLiteral("CDFILIAL")};
    for (const QString &k : keys) {
        match << QStringLiteral("%1.%2 = V.%2").arg(table, k);
        key << QStringLiteral("%1.%2").arg(table, k);
        fromV << k;
    }
    // each line found by its key: the plan must not walk the sale table
    return inlined(valuesOf(columns, rows, kind)
                   + QStringLiteral("UPDATE %1 SET CDFILIALPED = V.CDFILIAL, NRPEDIDOKIV = V.NRPEDIDOKIV FROM V\n"
                                    " WHERE (%2) IN (SELECT %3 FROM V) AND %4")
                         .arg(table, key.join(QStringLiteral(", ")), fromV.join(QStringLiteral(", ")),
                              match.join(QStringLiteral(" AND "))));
}

} // namespace

namespace RefreshLimit {

// Statements come out in the order their effects depend on: numbers, orders, reopenings, lines and
// marks, then the final status of each order, the clean-up and the commit. A component that this
// function does not name is dropped.
QList<Statement> of(const QList<Statement> &refresh, DbKind kind)
{
    // Runs parallel to refresh: calls[i] describes refresh[i], and the loops below rely on the
    // shared index.
    QList<Call> calls;
    for (const Statement &st : refresh)
        calls << callOf(st, kind);
    // Points into refresh, or is null when the component did not run, in which case the caller
    // adds nothing.
    const auto first = [&](const QString &component) -> const Statement * {
        for (int i = 0; i < calls.size(); ++i)
            if (calls[i].component == component)
                return &refresh[i];
        return nullptr;
    };
    // For statements that may run several times in a refresh, where the latest run and its values
    // count.
    const auto last = [&](const QString &component) -> const Statement * {
        for (int i = int(calls.size()) - 1; i >= 0; --i)
            if (calls[i].component == component)
                return &refresh[i];
        return nullptr;
    };
    const auto all = [&](const QString &component) {
        QList<Call> out;
        for (const Call &c : calls)
            if (c.component == component)
                out << c;
        return out;
    };

    QList<Statement> out;
    // On SQLite the write lock is taken at once; a transaction that began with the read below
    // could otherwise fail when it later tried to become a writer.
    out << inlined(kind == DbKind::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    if (const Statement *pending = first(QStringLiteral("adqPedido")))
        out << *pending;

    // the numbers of every new order in one draw (an import that draws once is taken as it is)
    const QList<Call> draws = all(QStringLiteral("PrxPedidoKiv"));
    if (!draws.isEmpty()) {
        for (int i = 0; i < calls.size(); ++i)
            if (calls[i].component == QLatin1String("PrxPedidoKiv")) {
                // Three single draws for a branch become one statement bound to that branch and 3.
                // A lone draw keeps its own values, whatever count it already carries.
                out << (draws.size() == 1 ? refresh[i]
                                          : Statement{refresh[i].sql, {calls[i].values.value(QStringLiteral("CDFILIAL")),
                                                                       qlonglong(draws.size())}});
                // The merged draw stands for all of them, so it is added once, with the first
                // draw's branch.
                break;
            }
    }
    // the import's writes of one statement per table are already the fewest
    for (int i = 0; i < calls.size(); ++i)
        if (calls[i].component == QLatin1String("acmInserePedidosConjunto"))
            out << refresh[i];
    // Inserted ahead of the status UPDATE below, which must find the rows of new orders.
    const QList<Call> orders = all(QStringLiteral("acmInserePedido"));
    if (!orders.isEmpty())
        out << insertAll(QStringLiteral("PEDIDOKIV"), orders,
                         {"CDFILIAL", "NRPEDIDOKIV", "DSPEDIDOKIV", "DSCHAVEPEDKIV", "DTPEDIDOKIV", "IDSTATUSPEDKIV",
                          "DSTIPOPEDKIV", "NRMESA", "NRCOMANDA", "DSCOMANDA", "QTMAXPEDKIV", "CDSETOR", "NRPEDIDOKIVAUX",
                          "CDLOJA", "CDSENHAPED", "QTTEMPOPEDKIV", "NRPEDIDOKIVMSDE", "NMCONSUMIDOR"},
                         kind);
    // Must precede the status UPDATE, which leaves the status of an order at '4' alone. An order
    // reopened here is at '1' by then and can take its new status.
    for (const Call &c : all(QStringLiteral("acmReabrePedidoKiv")))
        out << Statement{
            QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '1', DTULTATU = ? WHERE CDFILIAL = ? AND NRPEDIDOKIV = ? "
                           "AND IDSTATUSPEDKIV = '4'"),
            {c.values.value(QStringLiteral("P_DTULTATU")), c.values.value(QStringLiteral("P_CDFILIAL")),
             c.values.value(QStringLiteral("P_NRPEDIDOKIV"))},
            true};
    // The outer loop is over the calls, so these grouped writes keep the refresh's own order among
    // themselves.
    for (int i = 0; i < calls.size(); ++i)
        for (const char *set : {"acmInsereItensPedidoConjunto", "acmUpdItComandaVenConjunto", "acmUpdItensVendaConjunto"})
            if (calls[i].component == QLatin1String(set))
                out << refresh[i];
    const QList<Call> lines = all(QStringLiteral("acmInsereItemPedido"));
    if (!lines.isEmpty())
        out << insertAll(QStringLiteral("ITPEDIDOKIV"), lines,
                         {"CDFILIAL", "NRPEDIDOKIV", "NRITPEDIDOKIV", "CDPRODUTO", "QTPRODPEKIV", "CDCAIXA", "NRSEQVENDA",
                          "NRSEQUITVEND", "NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN", "TXPRODPED"},
                         kind);
    // The keys differ per table: a tab line is found by NRVENDAREST, NRCOMANDA and NRPRODCOMVEN, a
    // sale line by CDCAIXA, NRSEQVENDA and NRSEQUITVEND.
    const QList<Call> tabMarks = all(QStringLiteral("acmUpdItComandaVen"));
    if (!tabMarks.isEmpty())
        out << markAll(QStringLiteral("ITCOMANDAVEN"), tabMarks, {"NRVENDAREST", "NRCOMANDA", "NRPRODCOMVEN"}, kind);
    const QList<Call> saleMarks = all(QStringLiteral("acmUpdItemVenda"));
    if (!saleMarks.isEmpty())
        out << markAll(QStringLiteral("ITEMVENDA"), saleMarks, {"CDCAIXA", "NRSEQVENDA", "NRSEQUITVEND"}, kind);

    // every status and time the refresh wrote, as each order ends up: its elapsed times, the label
    // times, then the lateness check, in the refresh's order; a status never over a finish, a
    // label time over any order, as the refresh's statements do. One statement.
    struct Final
    {
        // An invalid status means the refresh wrote just a label time for this order.
        QVariant status, tempo, quando, rotulo;  // rotulo: the last label time, which a finish does not stop
    };
    // One entry per branch and order number, so V holds each order once and the UPDATE has a
    // single row to take values from. The keys are text, so numbers from lists and from single
    // parameters meet in the same entry.
    std::map<std::pair<QString, QString>, Final> finais;
    // Overwrites any earlier status write but leaves rotulo, which is needed if the order turns
    // out to be finished.
    const auto escreve = [&](const QVariant &filial, const QString &numero, const QVariant &status, const QVariant &tempo,
                             const QVariant &quando) {
        Final &f = finais[{filial.toString(), numero}];
        f.status = status;
        f.tempo = tempo;
        f.quando = quando;
    };
    // Order matters, as later writes win. Status '2' with time 5, then label 6, then status '3'
    // with time 7 ends as status '3', tempo 7, rotulo 6. An open order gets '3' and 7; one at '4'
    // keeps its status and gets 6.
    for (const Call &c : calls) {
        const auto lista = [&](const char *name) { return unpacked(c.values.value(QLatin1String(name)).toString(), kind); };
        if (c.component == QLatin1String("acmUpdPedidoKivConjunto")) {
            // The three lists are parallel: position i in each belongs to the same order.
            const QStringList numeros = lista("P_NRPEDIDOKIV"), status = lista("P_IDSTATUSPEDKIV"), tempos = lista("P_QTTEMPOPEDKIV");
            for (int i = 0; i < numeros.size(); ++i)
                escreve(c.values.value(QStringLiteral("P_CDFILIAL")), numeros[i], status.value(i), tempos.value(i),
                        c.values.value(QStringLiteral("P_DTULTATU")));
        } else if (c.component == QLatin1String("acmUpdPedidoKiv")) {
            escreve(c.values.value(QStringLiteral("P_CDFILIAL")), c.values.value(QStringLiteral("P_NRPEDIDOKIV")).toString(),
                    c.values.value(QStringLiteral("P_IDSTATUSPEDKIV")), c.values.value(QStringLiteral("P_QTTEMPOPEDKIV")),
                    c.values.value(QStringLiteral("P_DTULTATU")));
        } else if (c.component == QLatin1String("acmUpdTempPedKivConjunto")) {
            const QStringList filiais = lista("P_CDFILIAL"), numeros = lista("P_NRPEDIDOKIV"), tempos = lista("P_QTTEMPOPEDKIV");
            for (int i = 0; i < numeros.size(); ++i) {
                Final &f = finais[{filiais.value(i), numeros[i]}];
                f.rotulo = tempos.value(i);
                // A label written after a status also replaces that status's time, as it would in
                // the table. Without a status, tempo stays unset and rotulo carries the value.
                if (f.status.isValid())
                    f.tempo = tempos.value(i);
            }
        }
    }
    if (!finais.empty()) {
        QList<QVariantList> rows;
        // With no status, T repeats the label, but the UPDATE reads T only where S is not null;
        // the label itself arrives through L.
        for (const auto &[pedido, f] : finais)
            rows << QVariantList{pedido.first, pedido.second, f.status, f.status.isValid() ? f.tempo : f.rotulo, f.quando,
                                 f.rotulo};
        // PostgreSQL resolves a quoted literal in VALUES to text, which needs a cast before it can
        // share a CASE with a timestamp column.
        const QString quando = kind == DbKind::PostgreSQL ? QStringLiteral("CAST(V.D AS TIMESTAMP)") : QStringLiteral("V.D");
        // The guard lets through every status but '4', with NULL spelled out because comparisons
        // with it are not true. All three assignments see the row as it was before the UPDATE, so
        // the new status does not affect the other two. Without status or label, COALESCE keeps
        // the stored time.
        out << inlined(valuesOf({QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("S"), QStringLiteral("T"),
                                 QStringLiteral("D"), QStringLiteral("L")},
                                rows, kind)
                       + QStringLiteral(
                             "UPDATE PEDIDOKIV SET\n"
                             "  IDSTATUSPEDKIV = CASE WHEN V.S IS NOT NULL AND %1 THEN V.S ELSE PEDIDOKIV.IDSTATUSPEDKIV END,\n"
                             "  QTTEMPOPEDKIV = CASE WHEN V.S IS NOT NULL AND %1 THEN V.T\n"
                             "                       ELSE COALESCE(V.L, PEDIDOKIV.QTTEMPOPEDKIV) END,\n"
                             "  DTULTATU = CASE WHEN V.S IS NOT NULL AND %1 THEN %2 ELSE PEDIDOKIV.DTULTATU END\n"
                             "  FROM V WHERE (PEDIDOKIV.CDFILIAL, PEDIDOKIV.NRPEDIDOKIV) IN (SELECT F, N FROM V)\n"
                             "   AND PEDIDOKIV.CDFILIAL = V.F AND PEDIDOKIV.NRPEDIDOKIV = V.N")
                             .arg(QStringLiteral("(PEDIDOKIV.IDSTATUSPEDKIV < '4' OR PEDIDOKIV.IDSTATUSPEDKIV > '4' "
                                                 "OR PEDIDOKIV.IDSTATUSPEDKIV IS NULL)"),
                                  quando));
    }
    // Comes after the status UPDATE, so it sees the orders in their final state; the last run is
    // the one kept.
    if (const Statement *cleanUp = last(QStringLiteral("acmDeletaPedidoEst")))
        out << *cleanUp;
    out << inlined(QStringLiteral("COMMIT"));

    // Run after the commit, so they read the finished state. Each is taken once, from its last
    // run, even if the refresh repeated it.
    for (const char *read : {"adqPedidoKiv", "adqPromCombinada", "adqProdCombinado"})
        if (const Statement *st = last(QLatin1String(read)))
            out << *st;
    return out;
}

} // namespace RefreshLimit
