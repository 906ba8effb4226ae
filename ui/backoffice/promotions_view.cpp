// PromotionsView: every promotion and two-product bundle, newest first; add, edit, end and delete. The store
// refuses a promotion that would take a price below zero, and the refusal is shown as it comes.
#include <QDate>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/backoffice/promotion_dialog.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The three *_text keys are not read from the store: with_texts adds them to each row before the
// table is filled. A new computed column needs its key here and its value there.
const std::vector<TableColumn> kColumns = {{"name", "العرض", "Promotion"},
                                           {"type_text", "النوع", "Type"},
                                           {"discount_value", "القيمة", "Value", 2},
                                           {"start_date", "من", "From"},
                                           {"end_date", "إلى", "To"},
                                           {"scope_text", "يشمل", "Covers"},
                                           {"state_text", "الحالة", "State"}};

// Takes the rows by value, so the worker's const result stays untouched, and adds the type, scope
// and state words that kColumns shows.
Json with_texts(Json rows) {
    // Year, month, day order with leading zeros makes plain string comparison follow the calendar,
    // so no date parsing is needed below.
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    for (Json& row : rows) {
        // The is_string test covers a stored null, for which value() returns the null and not the
        // default. A missing, null or unknown type ends up labelled as a percentage.
        const std::string type = row.value("discount_type", Json("")).is_string() ? row["discount_type"].get<std::string>() : "";
        row["type_text"] = utf8(type == "bundle_2"  ? pair_text("حزمة منتجين", "Bundle of two")
                                : type == "fixed"   ? pair_text("مبلغ ثابت", "Fixed amount")
                                                    : pair_text("نسبة مئوية", "Percentage"));
        // Compared with the number 1, so null or 0 reads as chosen products.
        row["scope_text"] = utf8(row["apply_to_all"] == 1 ? pair_text("كل المنتجات", "All products")
                                                          : pair_text("منتجات محددة", "Chosen products"));
        // Tested before the date below: a promotion ended by hand shows as Ended even if its end
        // date has passed as well.
        const bool active = row["is_active"] == 1;
        // Keeps the first ten characters, so an end date that carries a time still compares by
        // day. A null end date becomes empty, which never expires.
        const std::string end = row["end_date"].is_string() ? row["end_date"].get<std::string>().substr(0, 10) : "";
        // The end date itself still counts as active. With today at 2024-06-01, an end of
        // 2024-05-31 gives Expired, while 2024-06-01 is not smaller and gives Active.
        row["state_text"] = utf8(!active ? pair_text("منتهي", "Ended")
                                 : (!end.empty() && end < today) ? pair_text("انتهت مدته", "Expired")
                                                                  : pair_text("فعال", "Active"));
    }
    return rows;
}

class PromotionsView : public BackofficeScreen {
public:
    explicit PromotionsView(const ScreenArgs& args) : BackofficeScreen(args, "screen_promotions") {
        add_title("العروض", "Promotions");
        auto* row = new QHBoxLayout;
        m_add = action_button("add_promotion_button", "➕ عرض جديد", "➕ New promotion", "primary");
        auto* edit = action_button("edit_promotion_button", "✏️ تعديل", "✏️ Edit", "plain");
        auto* end = action_button("end_promotion_button", "⏹ إنهاء العرض", "⏹ End promotion", "plain");
        auto* remove = action_button("delete_promotion_button", "🗑 حذف", "🗑 Delete", "danger");
        row->addStretch();
        for (QPushButton* b : {edit, end, remove, m_add}) row->addWidget(b);
        body()->addLayout(row);
        m_table = make_table(this, "promotions_table");
        body()->addWidget(m_table, 1);
        // The binding reloads the rows and not just the headers, because the type, scope and state
        // words are written into the row data.
        texts().bind_custom(this, [this] { load(); });

        connect(m_add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
        connect(edit, &QPushButton::clicked, this, [this] { edit_selected(); });
        connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { edit_selected(); });
        connect(end, &QPushButton::clicked, this, [this] {
            // An id of 0 stands for no chosen row, and then nothing is sent.
            int64_t id = row_id(m_table, chosen_row(m_table));
            // Ending only sends is_active as 0. The row stays in the list and shows as Ended after
            // the reload, unlike the delete below.
            if (id != 0) write({"update_promotion", Json::array(), {{"promotion_id", id}, {"is_active", 0}}});
        });
        connect(remove, &QPushButton::clicked, this, [this] {
            int64_t id = row_id(m_table, chosen_row(m_table));
            if (id != 0) write({"delete_promotion", Json::array({id}), Json::object()});
        });
        // The local buttons are captured by value as pointers, since this callback can run after
        // the constructor has returned.
        load_rights({"promotions_manage"}, [this, edit, end, remove] {
            for (QPushButton* b : {m_add, edit, end, remove}) b->setVisible(may("promotions_manage"));
        });
    }

    // Checks the right itself because it can be called without the button, whose hiding would not
    // stop it. Returns false when no dialog was opened.
    bool show_add_dialog() override {
        if (!may("promotions_manage")) return false;
        open_dialog(nullptr, Json::array());
        return true;
    }
    void on_reopen() override { load(); }

private:
    void load() {
        run_calls({{"get_all_promotions", Json::array(), Json::object()}},
                  [this](const Json& results) { fill_table(m_table, kColumns, with_texts(results[0])); });
    }
    // Shared by end and delete. The table is read again only once the store has answered, so it
    // shows what was stored.
    void write(StoreCall call) {
        run_calls({std::move(call)}, [this](const Json&) {
            show_snack(this, pair_text("✅ تم الحفظ", "✅ Saved"), SnackKind::Success);
            load();
        });
    }
    // A double click on a row also lands here, so the right is checked again even though the edit
    // button may be hidden.
    void edit_selected() {
        int64_t id = row_id(m_table, chosen_row(m_table));
        if (id == 0 || !may("promotions_manage")) return;
        // Both reads go in one batch, and the answers keep the order of the calls: results[0] is
        // the promotion, results[1] its products.
        run_calls({{"get_promotion", Json::array({id}), Json::object()},
                   {"get_promotion_products", Json::array({id}), Json::object()}},
                  [this](const Json& results) { open_dialog(results[0], results[1]); });
    }
    void open_dialog(const Json& promotion, const Json& products) {
        // Must live on the heap: open() returns at once, while the dialog stays up.
        // WA_DeleteOnClose then frees it.
        auto* dialog = new PromotionDialog(this, promotion, products);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog does its own saving; this screen only reacts to the signal by reloading.
        connect(dialog, &PromotionDialog::saved, this, [this] {
            show_snack(this, pair_text("✅ تم حفظ العرض", "✅ Promotion saved"), SnackKind::Success);
            load();
        });
        dialog->open();
    }

    QPushButton* m_add;
    QTableWidget* m_table;
};

}  // namespace

Screen* make_promotions_view(const ScreenArgs& args) { return new PromotionsView(args); }

}  // namespace orvessa::ui
