#include "ConnectionSecrets.h"

#include <QRegularExpression>

namespace Platform {

QString withoutPasswords(const QString &text)
{
    // a plain value runs to the field's ";" (or the line's end), blanks included
    static const QRegularExpression field(
        QStringLiteral(R"(\b(password|pwd)(\s*=\s*)("(?:[^"]|"")*"?|\{(?:[^}]|\}\})*\}?|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(field, QStringLiteral("\\1\\2***"));
    return masked;
}

} // namespace Platform
