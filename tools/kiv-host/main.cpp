// kiv-host: the point-of-sale host as far as the board needs one. It loads the module at run
// time, starts it, opens the board, prints the text the board returned and stops the module.
//
//   kiv-host [--snapshot FILE.png]
//
// The module is KIV_MODULE, else libPkg_Ovt05200.so next to this program, in the library folder
// of an installed tree or in the build folder above it. Exit status: 0 when the board ran (also
// when it ended silently, with an empty text), 1 when the call failed, 2 for a bad command line
// or a module that cannot be loaded.

#include "FittingScale.h"
#include "module/Pkg_Ovt05200.h"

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

template <typename Fn>
Fn symbol(void *module, const char *name)
{
    return reinterpret_cast<Fn>(dlsym(module, name));
}

int usage()
{
    std::fprintf(stderr, "uso: kiv-host [--snapshot ARQUIVO.png] [--ajustar-tela]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const char *snapshot = nullptr;
    bool fitScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc)
            snapshot = argv[++i];
        else if (std::strcmp(argv[i], "--ajustar-tela") == 0)
            fitScreen = true;
        else
            return usage();
    }
    const auto unset = [](const char *name) { const char *v = std::getenv(name); return !v || !*v; };
    if (!snapshot && unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "kiv-host: não há tela gráfica disponível; use --snapshot ARQUIVO.png para gravar a "
                             "imagem do quadro.\n");
        return 2;
    }
    if (snapshot) {
        // No display needed; every dialog is written on standard error and answered "no". An
        // offscreen platform given with its own settings (a screen size) is kept.
        const char *platform = std::getenv("QT_QPA_PLATFORM");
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
