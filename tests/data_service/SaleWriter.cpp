/*
 * Inserts sale rows into a test database, one call for each sale line. The first line of a sale
 * also creates its parent rows, and the key of that sale is kept in a set so that further lines
 * add just their own row. The component methods reuse the key fields of a line but create no
 * parents, so the line itself is written first. The sets live as long as the writer, so a fresh
 * database needs a fresh writer.
 */
#include "SaleWriter.h"

// The offset counts days from today: hoje(12, 0, 0, -1) is noon yesterday.
QDateTime hoje(int hour, int minute, int second, int dayOffset)
{
    return QDateTime(QDate::currentDate().addDays(dayOffset), QTime(hour, minute, second));
}

namespace {
// A null QString becomes SQL NULL, while an empty but non-null one is stored as empty text, so a
// test can choose between the two.
QVariant orNull(const QString &text) { return text.isNull() ? QVariant() : QVariant(text); }
}

void SaleWriter::tab(const TabLine &l)
{
    const QDateTime abertura = l.abertura.isValid() ? l.abertura : hoje(12);
    const QString sale = l.filial + QLatin1Char('/') + l.venda;
    // Only the first line's table, opening and customer reach VENDAREST; a later line of sale
    // "0001/1" with another mesa leaves that row as it is.
    if (!m_sales.contains(sale)) {
        m_sales.insert(sale);
        m_db.exec(QStringLiteral("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, NRMESA, CDLOJA, DTHRABERMESA, CDCLIENTE, CDCONSUMIDOR) "
                                 "VALUES (:F, :V, :M, '001', :A, :CL, :CO)"),
                  {{"F", l.filial}, {"V", l.venda}, {"M", l.mesa}, {"A", abertura}, {"CL", l.cliente}, {"CO", l.consumidor}});
    }
    // One sale can hold several tabs: keys "0001/1/1" and "0001/1/2" give two COMANDAVEN rows
    // under one VENDAREST row.
    const QString tab = sale + QLatin1Char('/') + l.comanda;
    if (!m_tabs.contains(tab)) {
        m_tabs.insert(tab);
        m_db.exec(QStringLiteral("INSERT INTO COMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, DSCOMANDA, IDSTCOMANDA) "
                                 "VALUES (:F, :V, :C, :D, :S)"),
                  {{"F", l.filial}, {"V", l.venda}, {"C", l.comanda}, {"D", l.dsComanda}, {"S", l.idStComanda}});
    }
    // For the entry time semEntrada wins even over a set entrada; otherwise an unset entrada takes
    // the opening worked out from this same line, not the one stored with the sale.
    m_db.exec(QStringLiteral("INSERT INTO ITCOMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, NRSEQPRODCUP, CDPRODUTO, "
                             "QTPRODCOMVEN, DTHRINCOMVEN, TXPRODCOMVEN, CDSENHAPED, IDSTPRCOMVEN) "
                             "VALUES (:F, :V, :C, :L, :CUP, :P, :Q, :E, :N, :S, :ST)"),
              {{"F", l.filial}, {"V", l.venda}, {"C", l.comanda}, {"L", l.linha}, {"CUP", l.cupom}, {"P", l.produto},
               {"Q", l.quantidade}, {"E", l.semEntrada ? QVariant() : QVariant(l.entrada.isValid() ? l.entrada : abertura)}, {"N", orNull(l.nota)},
               {"S", orNull(l.senha)}, {"ST", l.situacao}});
}

void SaleWriter::counter(const CounterLine &l)
{
    const QDateTime abertura = l.abertura.isValid() ? l.abertura : hoje(12);
    // The till is part of the key, so sale 1 of till 001 and sale 1 of till 002 are two VENDA
    // rows.
    const QString sale = l.filial + QLatin1Char('/') + l.caixa + QLatin1Char('/') + l.venda;
    if (!m_counters.contains(sale)) {
        m_counters.insert(sale);
        m_db.exec(QStringLiteral("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRCUPOMFIS, DTABERVENDA, DTVENDA, DTENTRVENDA, "
                                 "NRCOMANDAVND, DSCOMANDAVND, CDSENHAPED, CDCLIENTE, CDCONSUMIDOR, CDLOJA, IDSITUVENDA) "
                                 "VALUES (:F, :C, :V, :CF, :A, :D, :E, :NC, :DC, :S, :CL, :CO, '001', :SI)"),
                  {{"F", l.filial}, {"C", l.caixa}, {"V", l.venda}, {"CF", l.cupomFiscal}, {"A", abertura},
                   {"D", l.dataVenda.isValid() ? l.dataVenda : abertura}, {"E", l.entrada.isValid() ? l.entrada : abertura},
                   {"NC", l.nrComanda}, {"DC", l.dsComanda}, {"S", orNull(l.senha)}, {"CL", l.cliente},
                   {"CO", l.consumidor}, {"SI", l.situacao}});
    }
    m_db.exec(QStringLiteral("INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, QTPRODVEND, DSOBSITEMVENDA) "
                             "VALUES (:F, :C, :V, :L, :P, :Q, :O)"),
              {{"F", l.filial}, {"C", l.caixa}, {"V", l.venda}, {"L", l.linha}, {"P", l.produto}, {"Q", l.quantidade},
               {"O", orNull(l.observacao)}});
}

void SaleWriter::tabComponent(const TabLine &l, const QString &produto, double quantidade, const QString &texto)
{
    m_db.exec(QStringLiteral("INSERT INTO ITCOMANDAEST (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO, QTPROCOMEST, TXPRODCOMVENEST) "
                             "VALUES (:F, :V, :C, :L, :P, :Q, :T)"),
              {{"F", l.filial}, {"V", l.venda}, {"C", l.comanda}, {"L", l.linha}, {"P", produto}, {"Q", quantidade},
               {"T", orNull(texto)}});
}

void SaleWriter::counterComponent(const CounterLine &l, const QString &produto)
{
    // No line number is written, so the component hangs on the sale as a whole.
    m_db.exec(QStringLiteral("INSERT INTO ITEMVENDAEST (CDFILIAL, CDCAIXA, NRSEQVENDA, CDPRODUTO) VALUES (:F, :C, :V, :P)"),
              {{"F", l.filial}, {"C", l.caixa}, {"V", l.venda}, {"P", produto}});
}
