#include "Log.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcKiv, "kiv", QtCriticalMsg)

namespace Platform {

void applyLogRules(const QString &file)
{
    QFile rules(file);
    if (rules.open(QIODevice::ReadOnly | QIODevice::Text))
        QLoggingCategory::setFilterRules(QString::fromUtf8(rules.readAll()));
}

} // namespace Platform
