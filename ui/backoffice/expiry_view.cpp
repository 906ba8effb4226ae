// ExpiryView: batches by expiry date: expired, expiring this week, this month, or every batch, with their stock.
#include <QComboBox>
#include <QHBoxLayout>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

const std::vector<TableColumn> kColumns = {{"product_name", "المنتج", "Product"},
                                           {"barcode", "الباركود", "Barcode"},
                                           {"batch_number", "رقم الدفعة", "Batch"},
                                           {"expiry_date", "تاريخ الانتهاء", "Expiry date"},
                                           {"quantity", "الكمية", "Quantity", 3},
                                           {"days", "الأيام", "Days", 1}};

struct Window {
    const char* arabic;
    const char* english;
    StoreCall call;
    const char* days_key;
};

const std::vector<Window>& windows() {
    static const std::vector<Window> list = {
        {"منتهية الصلاحية", "Expired", {"get_expired_products", Json::array(), Json::object()}, "days_expired"},
        {"تنتهي هذا الأسبوع", "Expiring this week", {"get_expiring_products", Json::array(), {{"days", 7}}}, "days_remaining"},
        {"تنتهي هذا الشهر", "Expiring this month", {"get_expiring_products", Json::array(), {{"days", 30}}}, "days_remaining"},
        {"كل الدفعات", "All batches", {"get_product_batches", Json::array(), {{"include_expired", true}}}, ""}};
    return list;
}

class ExpiryView : public BackofficeScreen {
public:
    explicit ExpiryView(const ScreenArgs& args) : BackofficeScreen(args, "screen_expiry") {
        add_title("تواريخ الصلاحية", "Expiry");
        auto* row = new QHBoxLayout;
        m_window = new QComboBox(this);
        m_window->setObjectName("expiry_window");
        for (const Window& window : windows()) m_window->addItem(pair_text(window.arabic, window.english));
        m_window->setCurrentIndex(2);
        row->addWidget(m_window);
        row->addStretch();
        body()->addLayout(row);
        m_table = make_table(this, "expiry_table");
        body()->addWidget(m_table, 1);
        texts().bind_custom(this, [this] {
            for (int i = 0; i < m_window->count(); ++i)
                m_window->setItemText(i, pair_text(windows()[i].arabic, windows()[i].english));
            set_headers(m_table, kColumns);
        });
        connect(m_window, &QComboBox::currentIndexChanged, this, [this] { load(); });
        load();
    }
    void on_reopen() override { load(); }

private:
    void load() {
        const Window& window = windows()[static_cast<size_t>(std::max(0, m_window->currentIndex()))];
        std::string days_key = window.days_key;
        run_calls({window.call}, [this, days_key](const Json& results) {
            Json rows = results[0];
            for (Json& row : rows) row["days"] = days_key.empty() ? Json(nullptr) : row.value(days_key, Json(nullptr));
            fill_table(m_table, kColumns, rows);
        });
    }

    QComboBox* m_window;
    QTableWidget* m_table;
};

}  // namespace

Screen* make_expiry_view(const ScreenArgs& args) { return new ExpiryView(args); }

}  // namespace orvessa::ui
