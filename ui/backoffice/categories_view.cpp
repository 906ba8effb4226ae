// CategoriesView: the categories with how many products use each; add, rename, delete (refused while in use).
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/confirm_question.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

const std::vector<TableColumn> kColumns = {{"name", "الصنف", "Category"}, {"product_count", "عدد المنتجات", "Products"}};

class CategoriesView : public BackofficeScreen {
public:
    explicit CategoriesView(const ScreenArgs& args) : BackofficeScreen(args, "screen_categories") {
        add_title("الأصناف", "Categories");
        auto* row = new QHBoxLayout;
        m_name = new QLineEdit(this);
        m_name->setObjectName("category_name");
        bind_pair(texts(), m_name, "placeholderText", "اسم الصنف", "Category name");
        m_add = action_button("add_category_button", "➕ إضافة", "➕ Add", "primary");
        m_rename = action_button("rename_category_button", "✏️ إعادة تسمية المحدد", "✏️ Rename selected", "plain");
        m_delete = action_button("delete_category_button", "🗑 حذف المحدد", "🗑 Delete selected", "danger");
        row->addWidget(m_name, 1);
        for (QPushButton* b : {m_add, m_rename, m_delete}) row->addWidget(b);
        body()->addLayout(row);
        m_table = make_table(this, "categories_table");
        body()->addWidget(m_table, 1);
        texts().bind_custom(this, [this] { set_headers(m_table, kColumns); });

        connect(m_add, &QPushButton::clicked, this, [this] {
            if (m_name->text().trimmed().isEmpty()) return;
            write({"add_category", Json::array({utf8(m_name->text().trimmed())}), Json::object()});
        });
        connect(m_rename, &QPushButton::clicked, this, [this] {
            int64_t id = row_id(m_table, chosen_row(m_table));
            if (id == 0) return;
            write({"rename_category", Json::array({id, utf8(m_name->text().trimmed())}), Json::object()});
        });
        connect(m_delete, &QPushButton::clicked, this, [this] {
            const int row = chosen_row(m_table);
            int64_t id = row_id(m_table, row);
            if (id == 0) return;
            ask_to_confirm(this, pair_text("حذف التصنيف «%1»؟", "Delete the category “%1”?").arg(m_table->item(row, 0)->text()),
                           [this, id] { write({"delete_category", Json::array({id}), Json::object()}); });
        });
        load_rights({"products_add", "products_edit", "products_delete"}, [this] {
            m_add->setVisible(may("products_add"));
            m_rename->setVisible(may("products_edit"));
            m_delete->setVisible(may("products_delete"));
        });
        load();
    }
    void on_reopen() override { load(); }

private:
    void load() {
        run_calls({{"get_category_product_counts", Json::array(), Json::object()}},
                  [this](const Json& results) { fill_table(m_table, kColumns, results[0]); });
    }
    void write(StoreCall call) {
        run_calls({std::move(call)}, [this](const Json&) {
            show_snack(this, pair_text("✅ تم الحفظ", "✅ Saved"), SnackKind::Success);
            m_name->clear();
            load();
        });
    }

    QLineEdit* m_name;
    QPushButton* m_add;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QTableWidget* m_table;
};

}  // namespace

Screen* make_categories_view(const ScreenArgs& args) { return new CategoriesView(args); }

}  // namespace orvessa::ui
