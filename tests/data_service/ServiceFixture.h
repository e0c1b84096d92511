#pragma once

#include "SaleWriter.h"
#include "common/db/TestDatabase.h"
#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/db/Query.h"

#include <QStringList>
#include <memory>

/// A fresh database with the demonstration base per test, used by the module-wide data module.
class ServiceTest : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    void SetUp() override;
    void TearDown() override;
    /// A fresh database again, for tables of cases that each need one.
    void recria();

    /// One import as the board runs it: branch "0001", today.
    Support::ServiceResult importa(const QString &caixa = QStringLiteral("001"), QString *setor = nullptr);
    /// Every row of a statement run on the test's own connection.
    Platform::DataPacket select(const QString &sql, const QVariantMap &params = {});
    /// The staged orders, "NUMBER KEY TYPE REFERENCE SECTOR STATUS: products" by key; the line
    /// numbers of each order are checked to run from 0000000001 without a gap.
    QStringList pedidos();
    /// Source lines of both kinds not staged yet.
    int pendentes();
    /// Runs a statement on the test database that raises when the condition holds (the
    /// injection point for failures): a trigger before the given event on the table.
    void falhaQuando(const QString &event, const QString &table, const QString &condition);

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<SaleWriter> vendas;
};

QString cell(const Platform::DataPacket &packet, int row, const QString &column);

// readable values in failure messages
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
