#pragma once

#include "platform/db/DbKind.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Srv_Ovt05200 {

/// The data service's statements, one file per database form, each statement under a marker
/// line "-- @componentName". Read once from the module's resources.
class StatementCatalog
{
public:
    /// The catalogue of the module's resources.
    static const StatementCatalog &instance();

    /// Parses the statements of one file's text: the text from a marker to the next one,
    /// without the leading comment lines, trimmed. A name given twice raises a Failure.
    static QHash<QString, QString> parse(const QString &text);

    /// The statement of that component in that form; empty when the form has none.
    QString form(const QString &component, Platform::DbKind kind) const;
    /// The components of that form, in no particular order.
    QStringList components(Platform::DbKind kind) const;

private:
    StatementCatalog();
    QHash<int, QHash<QString, QString>> m_forms;
};

} // namespace Srv_Ovt05200
