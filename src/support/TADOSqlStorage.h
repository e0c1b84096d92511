#pragma once

#include "platform/db/DbKind.h"

#include <QHash>
#include <QString>

namespace Platform { class Query; }

namespace Support {

/// Holds the forms of one statement per database and gives the query it serves the form of the
/// database its connection reaches, whenever the query is opened.
class TADOSqlStorage
{
public:
    TADOSqlStorage() = default;
    /// Unhooks the served query, which may outlive the storage.
    ~TADOSqlStorage();
    TADOSqlStorage(const TADOSqlStorage &) = delete;
    TADOSqlStorage &operator=(const TADOSqlStorage &) = delete;
    void setADOQuery(Platform::Query *query);
    Platform::Query *ADOQuery() const { return m_query; }
    void setForm(Platform::DbKind kind, const QString &sql);
    QString form(Platform::DbKind kind) const;
    // the suite's names for two of the forms
    void setSQLMSSQL(const QString &sql) { setForm(Platform::DbKind::SQLServer, sql); }
    void setSQLORACLE(const QString &sql) { setForm(Platform::DbKind::Oracle, sql); }

private:
    Platform::Query *m_query = nullptr;
    QHash<int, QString> m_forms;
};

} // namespace Support
