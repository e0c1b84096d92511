#pragma once

#include "board/AvisoQuadro.h"

namespace Cli_Ovt05200 {

/// Shows on the selected slot, at once, that a key which needs the database was taken and waits
/// for it (a refresh on the database before it): the cook sees the press counted and does not
/// press again.
class MarcaTecla : public AvisoQuadro
{
    Q_OBJECT
public:
    explicit MarcaTecla(QWidget *parent);

    /// Over the slot whose picture lies at slot (in the window), or in the middle of the board
    /// when no slot is selected.
    void mostra(const QRect &slot);
    void esconde();
};

} // namespace Cli_Ovt05200
