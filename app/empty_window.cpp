// The baseline of the start-up timing: shows an empty Qt window, reports when it is painted and exits.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 820);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.repaint();
        auto now = std::chrono::system_clock::now().time_since_epoch();
        std::cout << "READY_AT_NS " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << std::endl;
        window.close();
    });
    return app.exec();
}
