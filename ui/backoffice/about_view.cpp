// AboutView: the program, its version, and the licence of every library and font it ships.
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/sqlite_version.hpp"

namespace orvessa::ui {

const char* const kProgramVersion = "1.0.0";

std::vector<ShippedPart> shipped_parts() {
    const std::string json_version = std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                                     std::to_string(NLOHMANN_JSON_VERSION_MINOR) + "." +
                                     std::to_string(NLOHMANN_JSON_VERSION_PATCH);
    return {
        {"Qt (Core, Gui, Widgets)", qVersion(), "GNU LGPL v3"},
        {"SQLite", sqlite_library_version(), "Public domain"},
        {"libsodium", sodium_version_string(), "ISC"},
        {"nlohmann/json", json_version, "MIT"},
        {"libxlsxwriter", "", "BSD 2-Clause"},
        {"zlib (libxlsxwriter)", "", "zlib"},
        {"Noto Sans Arabic", "", "SIL Open Font License 1.1 (resources/fonts/OFL.txt)"},
    };
}

namespace {

class AboutView : public BackofficeScreen {
public:
    explicit AboutView(const ScreenArgs& args) : BackofficeScreen(args, "screen_about") {
        add_title("من نحن", "About Us");
        auto* program = new QLabel(this);
        program->setObjectName("about_program");
        set_variant(program, "figure");
        bind_pair(texts(), program, "text", std::string("أورفيسا POS — الإصدار ") + kProgramVersion,
                  std::string("Orvessa POS — version ") + kProgramVersion);
        body()->addWidget(program);
        auto* line = new QLabel(this);
        line->setWordWrap(true);
        set_variant(line, "caption");
        bind_pair(texts(), line, "text",
                  "نظام نقاط بيع وإدارة أعمال للمحلات والموزعين والورش، بالعربية والإنجليزية. كل البيانات في ملف SQLite واحد.",
                  "A point-of-sale and business-management program for shops, distributors and workshops, in Arabic "
                  "and English. All data lives in one SQLite file.");
        body()->addWidget(line);
        auto* caption = new QLabel(this);
        bind_pair(texts(), caption, "text", "المكتبات والخطوط المرفقة وتراخيصها", "Libraries and fonts shipped, and their licences");
        body()->addWidget(caption);
        const auto parts = shipped_parts();
        auto* table = new QTableWidget(static_cast<int>(parts.size()), 3, this);
        table->setObjectName("licences_table");
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (size_t r = 0; r < parts.size(); ++r) {
            table->setItem(static_cast<int>(r), 0, new QTableWidgetItem(qs(parts[r].name)));
            table->setItem(static_cast<int>(r), 1, new QTableWidgetItem(qs(parts[r].version)));
            table->setItem(static_cast<int>(r), 2, new QTableWidgetItem(qs(parts[r].licence)));
        }
        texts().bind_custom(table, [table] {
            table->setHorizontalHeaderLabels({pair_text("المكوّن", "Component"), pair_text("الإصدار", "Version"),
                                              pair_text("الترخيص", "Licence")});
        });
        body()->addWidget(table, 1);
    }
};

}  // namespace

Screen* make_about_view(const ScreenArgs& args) { return new AboutView(args); }

}  // namespace orvessa::ui
