/*
 * Builds a rounded-rectangle mask row by row and sets it on the widget.
 */
#include "WindowRegion.h"

#include <QRegion>
#include <QWidget>
#include <cmath>

namespace Platform {

void setRoundedRegion(QWidget *w, int width, int height, int ellipseW, int ellipseH)
{
    if (!w || width <= 0 || height <= 0)
        return;
    // Clamping to the window size keeps opposite corners from overlapping.
    const double rx = qBound(0, ellipseW, width) / 2.0;
    const double ry = qBound(0, ellipseH, height) / 2.0;
    // One span per pixel row, so the corners follow the ellipse exactly.
    QRegion region;
    for (int y = 0; y < height; ++y) {
        int inset = 0;
        const double cy = y + 0.5;
        double dy = 0;
        if (cy < ry)
            dy = ry - cy;
        else if (cy > height - ry)
            dy = cy - (height - ry);
        if (dy > 0 && ry > 0) {
            const double t = dy / ry;
            // Smallest inset whose pixel centre is not outside the curve: with rx = ry = 10, row 0
            // has t = 0.95, the curve starts at 6.88 and inset is 7.
            inset = int(std::ceil(rx - rx * std::sqrt(std::max(0.0, 1.0 - t * t)) - 0.5));
        }
        if (width - 2 * inset > 0)
            region += QRegion(inset, y, width - 2 * inset, 1);
    }
    w->setMask(region);
}

} // namespace Platform
