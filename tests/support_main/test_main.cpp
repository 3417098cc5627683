#include "ui/widgets/action.h"

#include <QApplication>

#include <gtest/gtest.h>

// Every test program runs with a QApplication on the offscreen platform, so screens can be
// built without a display and no test ever waits on a window.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A session kept open while the program waits for the user fails the test that did it.
    set_open_session_handler([](const char *context) {
        ADD_FAILURE() << context << " began while a database session was open";
    });
    return RUN_ALL_TESTS();
}
