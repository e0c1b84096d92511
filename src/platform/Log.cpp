#include "Log.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcKiv, "kiv", QtCriticalMsg)

namespace Platform {

void applyLogRules(const QString &file)
{
    QFile rules(file);
    if (!rules.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QString text = QString::fromUtf8(rules.readAll());
    // "kiv=true" in the file is the support log without its debug lines (short lock waits, one
    // per transaction); "kiv.debug=true" asks for them.
    if (!text.contains(QLatin1String("kiv.debug")))
        text += QLatin1String("\nkiv.debug=false\n");
    QLoggingCategory::setFilterRules(text);
}

void useTimestampedLog()
{
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
}

} // namespace Platform
