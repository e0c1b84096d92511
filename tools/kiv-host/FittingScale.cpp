#include "FittingScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double boardWidth = 1024;
constexpr double boardHeight = 768;

/// In the child: the primary screen's size in device pixels and its own pixel ratio.
void measure(int fd)
{
    int argc = 1;
    char name[] = "kiv-host";
    char *argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    double values[3] = {};
    if (const QScreen *screen = application.primaryScreen()) {
        const double ratio = screen->devicePixelRatio();
        values[0] = screen->size().width() * ratio;
        values[1] = screen->size().height() * ratio;
        values[2] = ratio;
    }
    const ssize_t written = write(fd, values, sizeof values);
    _exit(written == sizeof values ? 0 : 1);
}

} // namespace

double fittingScale()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        measure(fds[1]);
    }
    close(fds[1]);
    double values[3] = {};
    const bool measured = child > 0 && read(fds[0], values, sizeof values) == sizeof values;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    if (!measured || values[0] <= 0 || values[1] <= 0 || values[2] <= 0)
        return 0;
    const double fit = std::min(values[0] / boardWidth, values[1] / boardHeight) / values[2];
    // Rounded down: the board is never a fraction of a pixel larger than the screen.
    const double scale = std::floor(fit * 1000) / 1000;
    return scale > 1 ? scale : 0;
}
