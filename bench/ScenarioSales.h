#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

/// Writes the sales of a benchmark scenario into the suite's sale tables as the point of sale
/// writes them (pending, not staged yet), on a connection of its own, one transaction per call.
/// Orders come in turn as table service, delivery, plain tab and counter sale; every fifth line
/// is a combination product with three components. Numbers continue after the highest ones
/// in the tables, so these sales never collide with those of kiv-admin simulate.
class ScenarioSales
{
public:
    ScenarioSales(Platform::Connection &connection, QString filial, QString loja, QString caixa, QString setor);

    /// Writes orders × linesPerOrder pending lines of the sector, opened spread evenly from
    /// newestMinutes to oldestMinutes before now. Returns the lines written.
    int addOrders(int orders, int linesPerOrder, int newestMinutes, int oldestMinutes);

    /// The count unfinished staged orders with the lowest numbers, finished by the service
    /// function the board's finish command calls, with the elapsed time they carry.
    int finishOldest(int count);
    /// Every unfinished staged order of the branch, finished in one statement.
    int finishAll();

    int scalar(const QString &sql);

private:
    QString next(qlonglong &counter, int width);
    qlonglong maxOf(const QString &sql);
    Platform::Query &statement(const QString &table, const QStringList &columns);

    Platform::Connection &m_connection;
    QString m_filial, m_loja, m_caixa, m_setor;
    QStringList m_products;
    qlonglong m_vendaRest = 0, m_coupon = 0, m_seqVenda = 0, m_receipt = 0;
    int m_orderTurn = 0, m_lineTurn = 0;
    std::vector<std::unique_ptr<Platform::Query>> m_statements;
};
