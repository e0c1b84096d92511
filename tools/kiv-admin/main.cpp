// kiv-admin: prepares a database and a host folder for the board, runs the service functions on
// the command line, writes sales and reports. The commands and the reading of the line are the
// kiv_admin library's; here only the application object is chosen.
#include "AdminCommand.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

int main(int argc, char **argv)
{
    // The command decides the application object: a command that draws needs a GUI one. Before
    // the command name only --help and --version may come.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    qsizetype at = 0;
    while (at < words.size() && words[at].startsWith(QLatin1Char('-')))
        ++at;
    const AdminCommand::Entry *entry = at < words.size() ? AdminCommand::find(words[at]) : nullptr;
    const bool draws = entry && entry->definition.draws;
    if (draws)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // before the application object, whose own notices go through it too
    Platform::useProgramLog();
    const std::unique_ptr<QCoreApplication> app(draws ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    return adminMain(words);
}
