#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace Support {

/// A window's message table: lines "KEY|text"; Msg(key) gives the text.
class TMessages
{
public:
    TMessages() = default;
    explicit TMessages(const QStringList &lines) { setLines(lines); }
    void setLines(const QStringList &lines);
    const QStringList &lines() const { return m_lines; }
    /// The text of key (exact key); for a key the table does not hold, the key itself.
    QString Msg(const QString &key) const;

private:
    QStringList m_lines;
    QHash<QString, QString> m_texts;
};

} // namespace Support
