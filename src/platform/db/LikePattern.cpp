/*
 * Builds a contains pattern in one pass: a%b becomes %a!%b%, while a "[" gets the escape on SQL
 * Server alone.
 */
#include "LikePattern.h"

namespace Platform {

QString likeContaining(const QString &text, DbKind kind)
{
    QString pattern;
    pattern.reserve(text.size() * 2 + 2);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == kLikeEscape || (c == u'[' && kind == DbKind::SQLServer))
            pattern += QChar(kLikeEscape);
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

} // namespace Platform
