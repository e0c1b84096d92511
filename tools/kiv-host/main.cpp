// kiv-host: the point-of-sale host as far as the board needs one. It loads the module at run
// time, starts it, opens the board, prints the text the board returned and stops the module.
//
//   kiv-host [--snapshot ARQUIVO.png] [--ajustar-tela]      (kiv-host --help)
//
// The module is KIV_MODULE, else libPkg_Ovt05200.so next to this program, in the library folder
// of an installed tree or in the build folder above it. Exit status: 0 when the board ran (also
// when it ended silently, with an empty text), 1 when the call failed or there is no display
// (at start, or lost while the board ran: the kiosk's unit starts it again), 2 for a bad command
// line or a module that cannot be loaded.

#include "FittingScale.h"
#include "common/CommandLine.h"
#include "common/HostFolder.h"
#include "module/Pkg_Ovt05200.h"

#include <QTextStream>

#include <xcb/xcb.h>

#include <dlfcn.h>
#include <libgen.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using InitializeFn = int (*)();
using FinalizeFn = void (*)();
using ControlePedidosFn = int (*)(char *, size_t);
using FailureTextFn = const char *(*)();
using SetSnapshotFn = void (*)(const char *);

std::string executableFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    return dirname(path);
}

std::vector<std::string> modulePlaces()
{
    if (const char *explicitPath = std::getenv("KIV_MODULE"); explicitPath && *explicitPath)
        return {explicitPath};
    const std::string here = executableFolder();
    return {here + "/libPkg_Ovt05200.so", here + "/" KIV_MODULE_INSTALLED, here + "/../libPkg_Ovt05200.so",
            here + "/../../libPkg_Ovt05200.so"};
}

/// Whether the X display that DISPLAY names answers. Qt would abort on one that does not.
bool xDisplayAnswers()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

template <typename Fn>
Fn symbol(void *module, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(module, name));
}

const char *const synopsis = "kiv-host [--snapshot ARQUIVO.png] [--ajustar-tela]";

int usage(const QString &reason)
{
    QTextStream(stderr) << "kiv-host: " << reason << "; uso: " << synopsis << " (--help explica)" << Qt::endl;
    return 2;
}

QString helpText(const QList<QCommandLineOption> &options)
{
    return CommandLine::helpText(
        {QString::fromLatin1(synopsis)},
        QStringLiteral("Abre o quadro de pedidos: carrega o módulo Pkg_Ovt05200 (KIV_MODULE, senão o instalado ou o da "
                       "compilação), mostra o quadro até o operador sair e escreve o texto que ele devolve "
                       "(FECHA_SISTEMA). A pasta do sistema é KIV_HOST_DIR, senão ~/.local/share/kiv "
                       "($XDG_DATA_HOME/kiv; a pasta do programa quando ele roda da pasta de compilação).\n\n"
                       "Sai com 0 quando o quadro abriu e fechou (ou terminou calado, num caixa sem setor), 1 quando "
                       "falhou ou não há tela (ao abrir, ou perdida com o quadro aberto), 2 com uma linha de comando "
                       "errada ou sem o módulo."),
        {{QStringLiteral("Opções:"), CommandLine::optionRows(options)}});
}

} // namespace

int main(int argc, char **argv)
{
    // Read before the module makes the application object, and so before any screen is needed.
    const QCommandLineOption snapshotOption(
        QStringLiteral("snapshot"),
        QStringLiteral("grava a imagem do quadro no arquivo PNG quando ele aparece, sem tela; as perguntas vão para "
                       "a saída de erros, respondidas \"não\""),
        QStringLiteral("ARQUIVO.png"));
    const QCommandLineOption fitOption(
        QStringLiteral("ajustar-tela"),
        QStringLiteral("amplia o quadro de 1024 x 768 até o maior tamanho que cabe na tela (QT_SCALE_FACTOR)"));
    const QList<QCommandLineOption> options = {snapshotOption, fitOption, CommandLine::helpOption(),
                                               CommandLine::versionOption()};
    QCommandLineParser parser;
    parser.addOptions(options);
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(words))
        return usage(CommandLine::errorText(parser));
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << helpText(options);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("kiv-host " KIV_VERSION "\n");
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("argumento a mais: ") + parser.positionalArguments().first());
    const QByteArray snapshotPath = parser.value(snapshotOption).toLocal8Bit();
    const char *snapshot = parser.isSet(snapshotOption) ? snapshotPath.constData() : nullptr;
    if (snapshot && !*snapshot)
        return usage(QStringLiteral("--snapshot precisa do nome do arquivo"));
    const bool fitScreen = parser.isSet(fitOption);
    const auto unset = [](const char *name) { const char *v = std::getenv(name); return !v || !*v; };
    // No screen is not a bad command line: the kiosk's unit tries again until the X server is up.
    if (!snapshot && unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "kiv-host: não há tela gráfica disponível; use --snapshot ARQUIVO.png para gravar a "
                             "imagem do quadro.\n");
        return 1;
    }
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const bool onX = !snapshot && !unset("DISPLAY") && (unset("QT_QPA_PLATFORM") ? unset("WAYLAND_DISPLAY")
                                                                                  : std::strcmp(platform, "xcb") == 0);
    if (onX && !xDisplayAnswers()) {
        std::fprintf(stderr, "kiv-host: a tela %s não responde (o servidor X não está rodando?)\n", std::getenv("DISPLAY"));
        return 1;
    }
    for (const auto &check : {HostFolder::applyDefault, HostFolder::unopenableSqliteStore}) {
        if (const QString failure = check(); !failure.isEmpty()) {
            QTextStream(stderr) << "kiv-host: " << failure << Qt::endl;
            return 1;
        }
    }
    if (snapshot) {
        // No display needed; every dialog is written on standard error and answered "no". An
        // offscreen platform given with its own settings (a screen size) is kept.
        if (!platform || std::strncmp(platform, "offscreen", 9) != 0)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KIV_DIALOGS", "print", 1);
    }
    if (fitScreen && unset("QT_SCALE_FACTOR")) {
        if (const double scale = fittingScale(); scale > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", scale);
            setenv("QT_SCALE_FACTOR", text, 1);
        }
    }

    void *module = nullptr;
    std::string tried;
    for (const std::string &place : modulePlaces()) {
        module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            break;
        tried += std::string("\n  ") + dlerror();
    }
    if (!module) {
        std::fprintf(stderr, "kiv-host: não foi possível carregar o módulo Pkg_Ovt05200:%s\n", tried.c_str());
        return 2;
    }

    const auto initialize = symbol<InitializeFn>(module, "Initialize");
    const auto finalize = symbol<FinalizeFn>(module, "Finalize");
    const auto controlePedidos = symbol<ControlePedidosFn>(module, "ControlePedidos");
    const auto failureText = symbol<FailureTextFn>(module, "Pkg_Ovt05200_FailureText");
    const auto setSnapshot = symbol<SetSnapshotFn>(module, "Pkg_Ovt05200_SetSnapshot");
    if (!initialize || !finalize || !controlePedidos || !failureText) {
        std::fprintf(stderr, "kiv-host: o módulo não exporta Initialize, ControlePedidos e Finalize.\n");
        return 2;
    }

    if (initialize() != 0) {
        std::fprintf(stderr, "kiv-host: falha ao iniciar o módulo: %s\n", failureText());
        return 1;
    }
    if (snapshot) {
        if (!setSnapshot) {
            std::fprintf(stderr, "kiv-host: o módulo não sabe gravar a imagem da tela.\n");
            finalize();
            return 2;
        }
        setSnapshot(snapshot);
    }

    char text[256] = "";
    const int status = controlePedidos(text, sizeof text);
    std::string failure = status == PKG_OVT05200_FAILED ? failureText() : "";
    finalize();
    // The module stays loaded: the toolkit's libraries it pulled in are not meant to unload.

    switch (status) {
    case PKG_OVT05200_COMPLETED:
    case PKG_OVT05200_ABORTED:
        std::printf("%s\n", status == PKG_OVT05200_COMPLETED ? text : "");
        return 0;
    default:
        std::fprintf(stderr, "kiv-host: %s\n", failure.c_str());
        return 1;
    }
}
