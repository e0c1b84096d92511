#pragma once

#include "ClientDataSet.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

class QTableView;

namespace Platform {

/// Lets a grid show a ClientDataSet: the chosen fields as columns, the visible rows (filtered,
/// in index order) as rows, each cell the field's text. The model is rebuilt whenever the
/// table's rows, order or visible set change.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        bool hidden = false;
    };

    explicit DataSetModel(ClientDataSet *dataSet, QObject *parent = nullptr);

    ClientDataSet *dataSet() const { return m_dataSet; }
    /// Adds a column showing a field; a hidden column stays in the model, out of sight.
    void addColumn(const QString &field, const QString &title = QString(), bool hidden = false);
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    /// Model column of a field (letter case ignored), or -1.
    int columnOf(const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /// DisplayRole: the field's text; UserRole: the stored value.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    /// The table's cursor moved: the model row of the current record, -1 when there is none.
    void currentRowChanged(int row);

private:
    QPointer<ClientDataSet> m_dataSet;
    QList<Column> m_columns;
};

/// Shows the model in the view and keeps the view's current row equal to the table's current
/// record both ways: moving the table's cursor selects and scrolls to its row, moving in the
/// grid moves the cursor. Hidden columns are hidden in the view.
void bindView(QTableView *view, DataSetModel *model);

} // namespace Platform
