// The smallest Qt Widgets program that shows a window: the application object, one widget
// shown, and the end right after its first paint. The start-up measure's limit.

#include <QApplication>
#include <QWidget>

#include <cstdlib>

namespace
{
class Window final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        // Ends once this paint has reached the screen, as the login window's measure does.
        QMetaObject::invokeMethod(qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
    }
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(420, 300);
    window.show();
    return QApplication::exec();
}
