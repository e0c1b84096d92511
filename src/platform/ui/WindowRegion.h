#pragma once

class QWidget;

namespace Platform {

/// Cuts the window to a rectangle from (0,0) to (width,height) with rounded corners whose
/// corner ellipse is ellipseW x ellipseH, as a rounded window region does.
void setRoundedRegion(QWidget *w, int width, int height, int ellipseW, int ellipseH);

} // namespace Platform
