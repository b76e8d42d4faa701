// One GoogleTest main for every test executable. The GUI tiers get a QApplication on the
// offscreen platform; the unit tier a QCoreApplication (posted messages still arrive).

#include <gtest/gtest.h>

#ifdef QUORVANE_GUI_TESTS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QUORVANE_GUI_TESTS
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
