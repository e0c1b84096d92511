#include "support/TNumberEdit.h"

#include "platform/ui/ToolkitKeys.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <cmath>

namespace Support {

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,15}")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double TNumberEdit::value() const
{
    bool ok = false;
    const double v = text().toDouble(&ok);
    return ok ? v : 0.0;
}

void TNumberEdit::setValue(double value)
{
    setText(QString::number(static_cast<qlonglong>(std::llround(value))));
}

void TNumberEdit::keyPressEvent(QKeyEvent *event)
{
    // The keypad types its digits with Num Lock off too, as it works the board's commands then.
    const int digit = Platform::keypadDigit(event);
    if (digit >= 0 && event->text() != QString::number(digit)) {
        QKeyEvent typed(event->type(), Qt::Key_0 + digit, event->modifiers(), QString::number(digit),
                        event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&typed);
        event->setAccepted(typed.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
    // Enter confirms the number here; it must not also act on the window behind the box.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

} // namespace Support
