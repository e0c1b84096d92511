#include "StatementTrace.h"

#include "platform/Failure.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QLocale>

void StatementTrace::start()
{
    m_statements.clear();
    Platform::Query::setTrace([this](const QString &sql, const QVariantList &values) {
        m_statements.append({sql, values});
    });
}

void StatementTrace::stop()
{
    Platform::Query::setTrace({});
}

QString StatementTrace::literal(const QVariant &value, Platform::DbKind kind)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Float:
    case QMetaType::Double:
        return QLocale::c().toString(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime: {
        const QString text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return kind == Platform::DbKind::PostgreSQL ? QStringLiteral("TIMESTAMP '%1'").arg(text)
                                                    : QStringLiteral("'%1'").arg(text.left(19));
    }
    case QMetaType::QDate:
        return QStringLiteral("'%1'").arg(value.toDate().toString(Qt::ISODate));
    default:
        break;
    }
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString StatementTrace::inlined(const QString &sql, const QVariantList &values, Platform::DbKind kind)
{
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    int next = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // quoted text or name, a doubled quote inside: copied as it stands
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, qMin(j, n - 1) - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int j = sql.indexOf(QLatin1Char('\n'), i);
            out += QStringView(sql).mid(i, (j < 0 ? n : j) - i);
            i = (j < 0 ? n : j) - 1;
        } else if (c == QLatin1Char('?')) {
            if (next >= values.size())
                throw Platform::Failure(QStringLiteral("faltam valores para a instrução: %1").arg(sql));
            out += literal(values[next++], kind);
        } else {
            out += c;
        }
    }
    if (next != values.size())
        throw Platform::Failure(QStringLiteral("sobram valores para a instrução: %1").arg(sql));
    return out;
}

QString StatementTrace::script(Platform::DbKind kind, int from, int to) const
{
    if (to < 0)
        to = size();
    QString out;
    for (int i = from; i < to; ++i) {
        QString sql = inlined(m_statements[i].sql, m_statements[i].values, kind).trimmed();
        while (sql.endsWith(QLatin1Char(';')))
            sql.chop(1);
        // the ";" on a line of its own: a comment on the statement's last line cannot swallow it
        out += sql + QStringLiteral("\n;\n");
    }
    return out;
}
