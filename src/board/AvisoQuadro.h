#pragma once

#include <QLabel>

namespace Cli_Ovt05200 {

/// A notice laid over the board: bold text centred on a rounded plate of its own colours, hidden
/// until shown. The pointer passes through it to what lies under it.
class AvisoQuadro : public QLabel
{
    Q_OBJECT
public:
    /// name: the component's name; plate: its style sheet (colours, border, rounding).
    AvisoQuadro(const QString &name, const QString &plate, QWidget *parent);
};

} // namespace Cli_Ovt05200
