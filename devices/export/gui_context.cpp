// Creating the headless GUI application when a caller without one exports a PDF.
#include "devices/export/gui_context.hpp"

#include <QGuiApplication>
#include <cstdlib>
#include <mutex>

namespace orvessa::devices {

std::string ensure_gui_application() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!QCoreApplication::instance()) {
        // Command-line tools have no window system to talk to; offscreen needs none.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "orvessa";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* application = new QGuiApplication(argc, argv);
        (void)application;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return "PDF export needs a GUI application object (QGuiApplication or QApplication)";
    }
    return {};
}

}  // namespace orvessa::devices
