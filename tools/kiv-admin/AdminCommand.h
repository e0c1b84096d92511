#pragma once

#include <QStringList>
#include <functional>

// Each kiv-admin subcommand registers itself from its own source file:
//   static AdminCommand schema("schema", "creates the tables", [](const QStringList &args) { ... });
// args holds the words after the subcommand. The function returns the exit code.
// A command that draws pictures says so (Draws): it runs under an offscreen GUI application,
// which its fonts need.
struct AdminCommand
{
    using Run = std::function<int(const QStringList &args)>;
    enum Kind { Console, Draws };
    AdminCommand(const char *name, const char *summary, Run run, Kind kind = Console);

    struct Entry { QString name; QString summary; Run run; Kind kind = Console; };
    static QList<Entry> &all();
    static bool draws(const QString &name);
};

// "--name value" or "--name=value" from args, or the fallback.
QString adminOption(const QStringList &args, const QString &name, const QString &fallback = {});
bool adminFlag(const QStringList &args, const QString &name);
// "--name N" read as a whole number into value (fallback when absent); false when it is not one.
bool adminIntOption(const QStringList &args, const char *name, int fallback, int &value);
// The words of args that are neither options nor their values.
QStringList adminPositional(const QStringList &args);
