#pragma once

#include <QLineEdit>

namespace Support {

/// An edit box for a whole number: no currency symbol, no thousands separator, no decimals.
/// Only digits (and a leading minus) can be typed; the keypad types digits whatever Num Lock says.
class TNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    /// The number typed; 0 for an empty box.
    double value() const;
    /// Shows value rounded to a whole number.
    void setValue(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace Support
