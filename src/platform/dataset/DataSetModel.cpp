/*
 * Presents a table's visible rows to Qt views and ties a view's current row to the table's cursor.
 * Cells are read from the table on demand, so nothing is copied here and a change in the data
 * becomes a full model reset. Cursor moves travel table to model signal to view, and grid moves go
 * from the selection model straight to setRecNo. Table positions count from 1 and model rows from
 * 0, so each crossing shifts by one.
 */
#include "DataSetModel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace Platform {

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &ClientDataSet::dataChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(dataSet, &ClientDataSet::currentChanged, this, [this](int recNo) { emit currentRowChanged(recNo - 1); });
}

void DataSetModel::addColumn(const QString &field, const QString &title, bool hidden)
{
    beginResetModel();
    m_columns.append(Column{field, title.isEmpty() ? field : title, hidden});
    endResetModel();
}

void DataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int DataSetModel::columnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    // Looked up by name on each call because a newly loaded packet may place the field elsewhere
    // or lack it; an absent field leaves the cell empty.
    const int field = m_dataSet->findField(m_columns[index.column()].field);
    if (field < 0)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_dataSet->textAt(index.row(), field);
    if (role == Qt::UserRole)
        return m_dataSet->valueAt(index.row(), field);
    return QVariant();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns[section].title) : QVariant();
    return section + 1;
}

void bindView(QTableView *view, DataSetModel *model)
{
    view->setModel(model);
    QPointer<DataSetModel> guarded(model);
    QPointer<QTableView> guardedView(view);

    auto hideColumns = [guarded, guardedView] {
        if (!guarded || !guardedView)
            return;
        for (int c = 0; c < guarded->columnCount(); ++c)
            guardedView->setColumnHidden(c, guarded->columns()[c].hidden);
    };
    // Runs after hideColumns, since it picks a column by what the view currently hides. With
    // column 0 hidden and 1 visible, it lands on 1; with no columns at all the index is invalid
    // and nothing moves.
    auto follow = [guarded, guardedView] {
        if (!guarded || !guardedView || !guarded->dataSet())
            return;
        const int row = guarded->dataSet()->recNo() - 1;
        if (row < 0)
            return;
        int column = guardedView->currentIndex().isValid() ? guardedView->currentIndex().column() : -1;
        if (column < 0 || guardedView->isColumnHidden(column)) {
            column = 0;
            while (column < guarded->columnCount() - 1 && guardedView->isColumnHidden(column))
                ++column;
        }
        const QModelIndex index = guarded->index(row, column);
        if (!index.isValid())
            return;
        // Setting the index makes the selection model report back, but recNo already equals that
        // row plus one, so the handler below stops there and no loop arises.
        if (guardedView->currentIndex() != index)
            guardedView->setCurrentIndex(index);
        guardedView->scrollTo(index);
    };

    hideColumns();
    // A reset drops the view's current index, so the cursor's row has to be selected again.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [hideColumns, follow] {
        hideColumns();
        follow();
    });
    QObject::connect(model, &DataSetModel::currentRowChanged, view, follow);
    // Must come after setModel, which gives the view a new selection model.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [guarded](const QModelIndex &current) {
                         if (!guarded || !guarded->dataSet() || !current.isValid())
                             return;
                         if (guarded->dataSet()->recNo() != current.row() + 1)
                             guarded->dataSet()->setRecNo(current.row() + 1);
                     });
    follow();
}

} // namespace Platform
