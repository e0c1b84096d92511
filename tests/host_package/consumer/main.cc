// Calls the installed module as a C++ host does: the C entries, the C++ entry and the failures it
// raises, a service function and the table it takes. (Named .cc: the test program around it
// builds every .cpp of its folder.)
//   consumer ORDER   writes the elapsed time 004200 of order ORDER of branch 0001 with GravaTimer
#include "module/Pkg_Ovt05200.h"
#include "platform/dataset/ClientDataSet.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2 || Initialize() != 0) {
        std::printf("Initialize: %s\n", argc == 2 ? Pkg_Ovt05200_FailureText() : "uso: consumer PEDIDO");
        return 1;
    }
    QString text;
    try {
        Cli_Ovt05200::ControlePedidos(text);
        std::printf("ControlePedidos: \"%s\"\n", qPrintable(text));
    } catch (const Platform::SilentAbort &) {
        std::printf("ControlePedidos: SilentAbort\n");
    } catch (const Platform::Failure &failure) {
        std::printf("ControlePedidos: Failure %s\n", failure.what());
    }

    Platform::ClientDataSet timers;
    for (const char *name : {"CDFILIAL", "NRPEDIDOKIV", "QTTEMPOPEDKIV"})
        timers.addFieldDef(QString::fromLatin1(name), Platform::FieldType::String, 10);
    timers.createDataSet();
    timers.append();
    timers.fieldByName(QStringLiteral("CDFILIAL")).setAsString(QStringLiteral("0001"));
    timers.fieldByName(QStringLiteral("NRPEDIDOKIV")).setAsString(QString::fromUtf8(argv[1]));
    timers.fieldByName(QStringLiteral("QTTEMPOPEDKIV")).setAsString(QStringLiteral("004200"));
    timers.post();
    std::printf("GravaTimer: %s\n", Srv_Ovt05200::GravaTimer(timers) ? "true" : "false");
    Finalize();
    return 0;
}
