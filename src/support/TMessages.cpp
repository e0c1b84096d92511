#include "TMessages.h"

namespace Support {

void TMessages::setLines(const QStringList &lines)
{
    m_lines = lines;
    m_texts.clear();
    for (const QString &line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        const QString key = line.left(bar);
        // The first line of a key wins, as a lookup from the top of the table would find it.
        if (!m_texts.contains(key))
            m_texts.insert(key, line.mid(bar + 1));
    }
}

QString TMessages::Msg(const QString &key) const
{
    return m_texts.value(key, key);
}

} // namespace Support
