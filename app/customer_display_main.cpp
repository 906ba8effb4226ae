// orvessa-customer-display: the customer-facing screen as its own process. It follows the display file the
// till rewrites and never opens the store, so it runs beside the program (which holds the single-instance
// lock). It opens full screen on the second monitor when there is one.
// Options: --language ar|en (until the till's file names one); --snapshot FILE.png saves what is shown after
// every update (for the documentation's pictures; ORVESSA_DISPLAY_SNAPSHOT does the same when the program starts
// the display). Each update shown is logged as "DISPLAY_SHOWN ...".
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <iostream>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "ui/customer_display/customer_display_view.hpp"
#include "ui/customer_display/display_file_follower.hpp"
#include "ui/pos/customer_display_file.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::apply_theme(app);
    i18n::install_arabic_translator();
    std::string language = "ar";
    QString snapshot = QString::fromLocal8Bit(qgetenv("ORVESSA_DISPLAY_SNAPSHOT"));
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--language") language = argv[i + 1];
        if (std::string(argv[i]) == "--snapshot") snapshot = QString::fromLocal8Bit(argv[i + 1]);
    }
    ui::apply_language(language);

    ui::CustomerDisplayView view("ILS");
    view.setWindowTitle("Orvessa - Customer Display");
    const std::filesystem::path file = ui::pos::customer_display_path();
    ui::DisplayFileFollower follower(file, [&view, &snapshot](const std::string& content) {
        // The till's language comes with its file: the display speaks what the cashier's screen speaks.
        const std::string written = ui::display_file_language(content);
        if (!written.empty() && written != i18n::get_language()) ui::apply_language(written);
        auto message = ui::cart_update_from_display_file(content);
        if (!message || !view.apply_message(*message)) return;
        std::cout << "DISPLAY_SHOWN lines=" << view.lines().size() << " total=" << view.total_text().toStdString()
                  << std::endl;
        if (!snapshot.isEmpty() && view.isVisible()) {
            QCoreApplication::processEvents();  // laid out and painted before the picture is taken
            view.grab().save(snapshot, "PNG");
        }
    });

    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() > 1) {
        view.setGeometry(screens[1]->geometry());
        view.showFullScreen();
    } else {
        view.resize(1024, 600);
        view.show();
    }
    std::cout << "Customer display following " << file.string() << std::endl;
    return app.exec();
}
