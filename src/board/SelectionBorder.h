#pragma once

#include "support/TBlendedShape.h"

namespace Cli_Ovt05200 {

/// The border of the selected slot: a black ring round the slot picture that a cook sees from
/// the line whatever the order's status colour. It lies over the picture's edge (the slot's
/// labels, arrows and lines lie above it) and reaches into the gap between the slots, never
/// onto another slot's picture or the top bar.
class SelectionBorder : public Support::TBlendedShape
{
    Q_OBJECT
public:
    /// How far the ring reaches outside the picture: to the next slot's gap on three sides,
    /// one pixel above it, where the top bar ends.
    static constexpr int Outside = 4;
    static constexpr int OutsideTop = 1;
    /// How far the ring lies over the picture's edge.
    static constexpr int Over = 4;

    explicit SelectionBorder(QWidget *parent = nullptr);

    /// The ring's place for a slot picture at picture.
    static QRect around(const QRect &picture);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Cli_Ovt05200
