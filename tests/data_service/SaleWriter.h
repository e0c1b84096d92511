#pragma once

#include "common/db/TestDatabase.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>

/// Today at a given time: the import reads the current day and the two days before.
QDateTime hoje(int hour, int minute = 0, int second = 0, int dayOffset = 0);

/// One tab line of a restaurant sale (with its sale and tab, written once).
struct TabLine
{
    QString filial = QStringLiteral("0001");
    QString venda = QStringLiteral("1");          // NRVENDAREST
    QString comanda = QStringLiteral("1");        // NRCOMANDA
    QString dsComanda = QStringLiteral("RES 01"); // DSCOMANDA
    QVariant idStComanda = QStringLiteral("A");
    QString mesa = QStringLiteral("12");
    QDateTime abertura;                           // DTHRABERMESA, today 12:00 when unset
    QString linha = QStringLiteral("1");          // NRPRODCOMVEN
    QVariant cupom = QStringLiteral("100");       // NRSEQPRODCUP; null: the line has no coupon
    QString produto = QStringLiteral("1001");
    double quantidade = 1;
    QDateTime entrada;                            // DTHRINCOMVEN, the opening when unset
    bool semEntrada = false;                      // DTHRINCOMVEN null
    QString nota;
    QString senha;
    QVariant situacao = QStringLiteral("1");      // IDSTPRCOMVEN
    QVariant cliente, consumidor;
};

/// One line of a counter sale (with its sale, written once).
struct CounterLine
{
    QString filial = QStringLiteral("0001");
    QString caixa = QStringLiteral("001");
    QString venda = QStringLiteral("1");          // NRSEQVENDA
    QVariant cupomFiscal = QStringLiteral("55");  // NRCUPOMFIS
    QDateTime abertura;                           // DTABERVENDA, today 12:00 when unset
    QDateTime dataVenda;                          // DTVENDA, the opening when unset
    QDateTime entrada;                            // DTENTRVENDA, the opening when unset
    QVariant nrComanda, dsComanda;                // NRCOMANDAVND, DSCOMANDAVND
    QVariant situacao = QStringLiteral("F");      // IDSITUVENDA
    QString linha = QStringLiteral("1");          // NRSEQUITVEND
    QString produto = QStringLiteral("1001");
    double quantidade = 1;
    QString observacao;
    QString senha;
    QVariant cliente, consumidor;
};

/// Writes sales as the point of sale does, on the demonstration base.
class SaleWriter
{
public:
    explicit SaleWriter(TestDatabase &db) : m_db(db) {}
    void tab(const TabLine &line);
    void counter(const CounterLine &line);
    /// A component of a tab line (ITCOMANDAEST).
    void tabComponent(const TabLine &line, const QString &produto, double quantidade, const QString &texto = {});
    /// A component of a counter sale (ITEMVENDAEST).
    void counterComponent(const CounterLine &line, const QString &produto);

private:
    TestDatabase &m_db;
    QSet<QString> m_sales, m_tabs, m_counters;
};
