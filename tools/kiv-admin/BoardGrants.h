#pragma once

// What a board does to each table, which kiv-admin permissoes grants and kiv-admin verificar
// checks: it reads the suite's sales, writes their staging marks, keeps its own tables and adds
// to the history. Nothing else: no table of the suite is written otherwise, and nothing is
// created, altered or dropped.
struct Grant
{
    const char *table;
    const char *rights;            ///< "SELECT, INSERT, ..."
    const char *columns = nullptr; ///< an UPDATE limited to these columns
};

inline const Grant kGrants[] = {
    // the suite's tables, read
    {"PRODUTO", "SELECT"}, {"LOJA", "SELECT"}, {"PRODLOJA", "SELECT"}, {"CONSUMIDOR", "SELECT"},
    {"CAIXA", "SELECT"}, {"VENDA", "SELECT"}, {"ITEMVENDAEST", "SELECT"}, {"VENDAREST", "SELECT"},
    {"COMANDAVEN", "SELECT"}, {"ITCOMANDAEST", "SELECT"},
    // the sale lines, read and marked as staged
    {"ITEMVENDA", "SELECT"}, {"ITEMVENDA", "UPDATE", "NRPEDIDOKIV, CDFILIALPED"},
    {"ITCOMANDAVEN", "SELECT"}, {"ITCOMANDAVEN", "UPDATE", "NRPEDIDOKIV, CDFILIALPED"},
    // the board's own tables
    {"PEDIDOKIV", "SELECT, INSERT, UPDATE, DELETE"}, {"ITPEDIDOKIV", "SELECT, INSERT, UPDATE, DELETE"},
    {"KIVNUMERACAO", "SELECT, INSERT, UPDATE"}, {"KIVQUADRO", "SELECT, INSERT, UPDATE"},
    // the speed-of-service history: "Finalizar Pedidos" adds to it
    {"PEDIDOKIVHIST", "SELECT, INSERT"}, {"ITPEDIDOKIVHIST", "SELECT, INSERT"},
};
