#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The board's pictures, drawn at the sizes the window lays them out in.
namespace Cli_Ovt05200::BoardPictures {

constexpr int StatusWidth = 241;
constexpr int StatusHeight = 327;
/// The radius of a slot picture's rounded corners.
constexpr int StatusCornerRadius = 14;

/// A slot picture of 241 x 327 in the status colour: a darker band at the top under the
/// elapsed-time label and at the foot under the white status caption.
QPixmap statusPicture(const QColor &colour);
/// The 96 x 46 logo of the top bar.
QPixmap logo();
/// The 21 x 21 paging arrows.
QPixmap arrowUp();
QPixmap arrowDown();
/// Button glyphs: a tick (finish all), a turning arrow (recover), big up/down arrows and a
/// tick for the recovery panel.
QPixmap glyphFinish(int size);
QPixmap glyphRecover(int size);
QPixmap glyphArrow(int size, bool up);

} // namespace Cli_Ovt05200::BoardPictures
