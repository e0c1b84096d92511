#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a real QApplication (offscreen under ctest), so widgets,
// timers and the SQL drivers behave as in the module.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
