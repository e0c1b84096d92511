#pragma once

#include <QTableView>

namespace Cli_Ovt05200 {

/// A data grid that lets its owner set the default row height of its rows.
class TMyDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TMyDBGrid(QWidget *parent = nullptr);

    int DefaultRowHeight() const;
    void setDefaultRowHeight(int height);
};

} // namespace Cli_Ovt05200
