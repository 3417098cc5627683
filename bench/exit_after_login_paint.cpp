// A Qt generic plugin for the start-up measure: loaded into the real program through
// QT_QPA_GENERIC_PLUGINS=exitafterloginpaint (with QT_PLUGIN_PATH pointing at its folder), it
// watches the application's events and ends the process right after the first paint of the
// login window has been handled. The program is run unchanged.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGenericPlugin>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
class Watcher final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (std::strcmp(window->metaObject()->className(), "LoginDialog") == 0) {
                done_ = true;
                // Queued: the paint under way completes before the process ends.
                QMetaObject::invokeMethod(qApp, [] {
                    std::fflush(nullptr);
                    std::_Exit(0);
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    bool done_ = false;
};
} // namespace

class ExitAfterLoginPaint final : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "exit_after_login_paint.json")
public:
    QObject *create(const QString &, const QString &) override
    {
        auto *watcher = new Watcher;
        QCoreApplication::instance()->installEventFilter(watcher);
        return watcher;
    }
};

#include "exit_after_login_paint.moc"
