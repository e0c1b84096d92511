/*
 * Checks that DataSetModel shows a ClientDataSet's visible rows to Qt views and that bindView()
 * ties the view's current row to the table's cursor in both directions. The model counts rows from
 * 0 and the table from 1, hence the offset of one between the two.
 */
#include "platform/dataset/DataSetModel.h"

#include <QTableView>
#include <gtest/gtest.h>

using namespace Platform;

namespace {

void fill(ClientDataSet &ds, int rows)
{
    ds.addFieldDef("INDICE", FieldType::Integer);
    ds.addFieldDef("DADOS", FieldType::String, 300);
    ds.addFieldDef("IDSTATUS", FieldType::String, 1);
    ds.createDataSet();
    ds.addIndex("INDICE", "INDICE");
    ds.setIndexName("INDICE");
    for (int i = rows; i >= 1; --i) { // appended backwards: the index puts them in order
        ds.append();
        ds.fieldByName("INDICE").setAsInteger(i);
        ds.fieldByName("DADOS").setAsString(QStringLiteral("linha %1").arg(i));
        // Odd rows get "C" and even rows an empty text, which gives the filter something to part.
        ds.fieldByName("IDSTATUS").setAsString(i % 2 ? "C" : "");
        ds.post();
    }
}

} // namespace

TEST(DataSetModel, ShowsVisibleRowsInIndexOrderWithTitles)
{
    ClientDataSet ds;
    fill(ds, 3);
    DataSetModel model(&ds);
    model.addColumn("DADOS", "Itens do Pedido");
    // The empty title falls back to the name as written here, and the last argument hides the
    // column in a bound view while the model still counts it.
    model.addColumn("idstatus", QString(), true);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Itens do Pedido");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "idstatus");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(model.index(r, 0).data().toString(), QStringLiteral("linha %1").arg(r + 1));
    EXPECT_EQ(model.index(0, 1).data().toString(), "C");

    ds.setFilter([](ClientDataSet &t) { return t.fieldByName("IDSTATUS").asString() == "C"; });
    ds.setFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);
    // Rows 1 and 3 pass the filter, so the second model row is "linha 3".
    EXPECT_EQ(model.index(1, 0).data().toString(), "linha 3");
}

TEST(DataSetModel, ViewAndCursorFollowEachOther)
{
    ClientDataSet ds;
    fill(ds, 40);
    DataSetModel model(&ds);
    model.addColumn("DADOS");
    model.addColumn("IDSTATUS", QString(), true);
    QTableView view;
    view.resize(200, 150);
    bindView(&view, &model);
    view.show();

    EXPECT_TRUE(view.isColumnHidden(1));
    EXPECT_FALSE(view.isColumnHidden(0));
    ds.first();
    EXPECT_EQ(view.currentIndex().row(), 0);

    ds.last();
    EXPECT_EQ(view.currentIndex().row(), 39);
    EXPECT_EQ(view.currentIndex().column(), 0);
    EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex()))); // scrolled to

    view.setCurrentIndex(model.index(7, 0));
    EXPECT_EQ(ds.recNo(), 8);
    EXPECT_EQ(ds.fieldByName("DADOS").asString(), "linha 8");

    ds.prior();
    EXPECT_EQ(view.currentIndex().row(), 6);

    // Reloading the rows keeps the view on the table's current record.
    ds.setIndexName("");
    // Without the index the rows stand as appended, 40 down to 1, so "linha 7" moves to record 34
    // and the view must follow it.
    EXPECT_EQ(view.currentIndex().row(), ds.recNo() - 1);
    EXPECT_EQ(model.index(view.currentIndex().row(), 0).data().toString(), "linha 7");
}
