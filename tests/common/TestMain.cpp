#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a real QApplication (offscreen under ctest), so widgets,
// timers and the SQL drivers behave as in the module.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Date and number texts follow the system locale; tests expect the unconfigured machine's
    // (Brazilian) forms whatever the developer's locale is.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
