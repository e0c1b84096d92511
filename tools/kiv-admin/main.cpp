#include "AdminCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

AdminCommand::AdminCommand(const char *name, const char *summary, Run run, Kind kind)
{
    all().append({QString::fromUtf8(name), QString::fromUtf8(summary), std::move(run), kind});
}

bool AdminCommand::draws(const QString &name)
{
    for (const auto &e : all())
        if (e.name == name)
            return e.kind == Draws;
    return false;
}

QList<AdminCommand::Entry> &AdminCommand::all()
{
    static QList<Entry> entries;
    return entries;
}

QString adminOption(const QStringList &args, const QString &name, const QString &fallback)
{
    const QString flag = QStringLiteral("--") + name;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(flag + QLatin1Char('=')))
            return args[i].mid(flag.size() + 1);
    }
    return fallback;
}

bool adminIntOption(const QStringList &args, const char *name, int fallback, int &value)
{
    const QString text = adminOption(args, QString::fromLatin1(name));
    if (text.isEmpty()) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

bool adminFlag(const QStringList &args, const QString &name)
{
    return args.contains(QStringLiteral("--") + name);
}

QStringList adminPositional(const QStringList &args)
{
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--"))) {
            if (!args[i].contains(QLatin1Char('=')) && i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                ++i;
            continue;
        }
        words << args[i];
    }
    return words;
}

int main(int argc, char **argv)
{
    const bool draws = argc > 1 && AdminCommand::draws(QString::fromLocal8Bit(argv[1]));
    if (draws)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app(draws ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    QStringList args = app->arguments().mid(1);
    QTextStream err(stderr);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        err << "uso: kiv-admin COMANDO [opções]\n";
        for (const auto &e : AdminCommand::all())
            err << "  " << e.name << "  " << e.summary << "\n";
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const auto &e : AdminCommand::all())
        if (e.name == name)
            return e.run(args);
    err << "kiv-admin: comando desconhecido: " << name << "\n";
    return 2;
}
