#pragma once

/// The Qt scale factor (QT_SCALE_FACTOR) at which the 1024 x 768 board is as large as the primary
/// screen allows with its layout kept: 1.406 on a 1920 x 1080 screen, 1.25 on 1280 x 1024. 0 when
/// there is nothing to enlarge or the screen cannot be measured; a smaller screen keeps the board
/// at its size, overhanging evenly (Qt's widgets do not draw at factors below 1). Qt reads the
/// factor only as the application object is made, and a screen is measured only through one: a
/// child process measures it.
double fittingScale();
