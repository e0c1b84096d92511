#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace Cli_Ovt05200 {

/// Sets the colour of a memo or grid (its background, in every state), as the toolkit's Color.
inline void setControlColor(QWidget *control, const QColor &color)
{
    QPalette pal = control->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, color);
        pal.setColor(group, QPalette::Window, color);
    }
    control->setPalette(pal);
    if (auto *view = qobject_cast<QAbstractScrollArea *>(control))
        view->viewport()->setPalette(pal);
}

/// Sets the font colour of a memo, grid or label, as the toolkit's Font.Color.
inline void setFontColor(QWidget *control, const QColor &color)
{
    QPalette pal = control->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, color);
        pal.setColor(group, QPalette::WindowText, color);
    }
    control->setPalette(pal);
}

} // namespace Cli_Ovt05200
