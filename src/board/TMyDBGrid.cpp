#include "board/TMyDBGrid.h"

#include <QHeaderView>

namespace Cli_Ovt05200 {

TMyDBGrid::TMyDBGrid(QWidget *parent) : QTableView(parent) {}

int TMyDBGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TMyDBGrid::setDefaultRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

} // namespace Cli_Ovt05200
