// "بدء أمر إنتاج": the product to make, its quantities and costs, the recipe editor and the readiness preview
// that the draft and the one-call production are made from.
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/row_values.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/production/production_dialogs.hpp"

namespace orvessa::ui::production {

namespace {

// The order must match the cells written in show_preview(): six text columns, then an untitled one
// for the remove button.
const hr::HeaderTexts kRecipeHeaders = {{"المادة الخام", "Raw material"}, {"للوحدة", "Per unit"},
                                        {"المطلوب", "Required"},         {"المتاح", "Available"},
                                        {"العجز", "Shortage"},           {"التكلفة", "Cost"},
                                        {"", ""}};

// Formats to three decimals, then drops trailing zeros and a bare point: 1.5 goes from "1.500" to
// "1.5", and 2 from "2.000" to "2". The test for a point ends the loop once it is cut, so 10 does
// not shrink to "1".
QString quantity_text(double value) {
    QString text = QString::number(value, 'f', 3);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
    return text;
}

// Decimals and range are set before the value, because the spin box rounds and clamps what it is
// given to the settings in force. Zero is within the range, so fields that need a positive amount
// are checked when they are used.
QDoubleSpinBox* amount_field(QWidget* parent, const char* name, double value, int decimals) {
    auto* field = new QDoubleSpinBox(parent);
    field->setObjectName(name);
    field->setDecimals(decimals);
    field->setRange(0, 1e9);
    field->setValue(value);
    return field;
}

// Fills `list` with the rows whose name holds `filter`, each carrying its product id.
void fill_list(QListWidget* list, const Json& rows, const QString& filter) {
    // Clearing also drops the current row, so after each search chosen_id() gives 0 until a row
    // becomes current again.
    list->clear();
    for (const Json& row : rows) {
        QString name = qs(text_of(row, "name"));
        // An empty filter keeps every row; otherwise the text may stand anywhere in the name, in
        // either case.
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(hr::id_of(row)));
    }
}

// Returns 0 when no row is current. Callers treat 0 as "nothing chosen", so a row whose id is 0
// could not be used.
int64_t chosen_id(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// The dialog revolves around m_preview, the store's recipe snapshot for the chosen product and
// quantity. Picking a product, changing the quantity or editing the recipe asks for a new
// snapshot; the table, the summary and the shortage line are drawn from it, and save() takes the
// order's components from it. Store calls answer later through callbacks, which check a QPointer
// because the dialog may have been closed and deleted by then.
class NewOrderDialog : public QDialog {
public:
    // The fields are created and filled before any signal is connected, so their starting values
    // do not trigger a preview. Loading the products comes last, since its reply fills both lists
    // through the search fields.
    NewOrderDialog(BackofficeScreen* screen, std::function<void()> done)
        : QDialog(screen), m_screen(screen), m_done(std::move(done)), m_texts(new i18n::TextBindings(this)) {
        setObjectName("production_order_dialog");
        setAttribute(Qt::WA_DeleteOnClose);
        bind_pair(*m_texts, this, "windowTitle", "بدء أمر إنتاج", "Start a production order");
        resize(820, 720);
        auto* layout = new QVBoxLayout(this);

        m_product_search = line("order_product_search", "ابحث عن المنتج النهائي", "Search the finished product");
        m_products = new QListWidget(this);
        m_products->setObjectName("order_products");
        m_products->setMaximumHeight(120);
        layout->addWidget(m_product_search);
        layout->addWidget(m_products);

        auto* form = new QFormLayout;
        // Starting at 1 lets the first product picked show a preview at once, since a quantity of
        // 0 gives none.
        m_quantity = amount_field(this, "order_quantity", 1, 3);
        m_waste = amount_field(this, "order_waste", 0, 3);
        m_labor = amount_field(this, "order_labor", 0, 2);
        m_other = amount_field(this, "order_other", 0, 2);
        m_notes = line("order_notes", "ملاحظات", "Notes");
        m_update_cost = new QCheckBox(this);
        m_update_cost->setObjectName("order_update_cost");
        m_update_cost->setChecked(true);
        bind_pair(*m_texts, m_update_cost, "text", "تحديث تكلفة المنتج تلقائيًا", "Update the product's cost automatically");
        form->addRow(pair_text("كمية الإنتاج", "Production quantity"), m_quantity);
        form->addRow(pair_text("كمية الهدر", "Waste quantity"), m_waste);
        form->addRow(pair_text("تكلفة العمالة", "Labour cost"), m_labor);
        form->addRow(pair_text("تكاليف أخرى", "Other costs"), m_other);
        form->addRow(pair_text("ملاحظات", "Notes"), m_notes);
        form->addRow(QString(), m_update_cost);
        layout->addLayout(form);

        auto* recipe_caption = new QLabel(this);
        set_variant(recipe_caption, "caption");
        bind_pair(*m_texts, recipe_caption, "text", "الوصفة (المواد الخام)", "Recipe (raw materials)");
        layout->addWidget(recipe_caption);
        auto* editor = new QHBoxLayout;
        m_raw_search = line("order_raw_search", "ابحث عن مادة خام", "Search a raw material");
        m_raw = new QListWidget(this);
        m_raw->setObjectName("order_raw_materials");
        m_raw->setMaximumHeight(90);
        m_per_unit = amount_field(this, "order_component_qty", 1, 4);
        auto* add = button("order_add_component", "إضافة للوصفة", "Add to recipe", "plain");
        auto* raw_column = new QVBoxLayout;
        raw_column->addWidget(m_raw_search);
        raw_column->addWidget(m_raw);
        editor->addLayout(raw_column, 1);
        editor->addWidget(m_per_unit);
        editor->addWidget(add);
        layout->addLayout(editor);

        m_recipe = hr::action_table(this, "order_recipe_table");
        layout->addWidget(m_recipe, 1);
        m_summary = new QLabel(this);
        m_summary->setObjectName("order_summary");
        m_shortage = new QLabel(this);
        m_shortage->setObjectName("order_shortage");
        m_error = new QLabel(this);
        m_error->setObjectName("order_error");
        set_variant(m_error, "error");
        layout->addWidget(m_summary);
        layout->addWidget(m_shortage);
        layout->addWidget(m_error);

        auto* footer = new QHBoxLayout;
        auto* draft = button("order_save_draft", "حفظ كمسودة", "Save as draft", "plain");
        auto* execute = button("order_execute", "تنفيذ الإنتاج", "Run production", "primary");
        auto* close = button("order_close", "إغلاق", "Close", "plain");
        footer->addWidget(execute);
        footer->addWidget(draft);
        footer->addStretch();
        footer->addWidget(close);
        layout->addLayout(footer);

        // Searching only filters the rows already held in memory and makes no store call.
        connect(m_product_search, &QLineEdit::textChanged, this, [this] { fill_list(m_products, m_finished, m_product_search->text()); });
        connect(m_raw_search, &QLineEdit::textChanged, this, [this] { fill_list(m_raw, m_raw_rows, m_raw_search->text()); });
        connect(m_products, &QListWidget::currentRowChanged, this, [this] { refresh_preview(); });
        // The quantity changes what each material requires, so the snapshot must be fetched again.
        // Labour and other costs only enter the total, which show_summary() works out locally.
        connect(m_quantity, &QDoubleSpinBox::valueChanged, this, [this] { refresh_preview(); });
        connect(m_labor, &QDoubleSpinBox::valueChanged, this, [this] { show_summary(); });
        connect(m_other, &QDoubleSpinBox::valueChanged, this, [this] { show_summary(); });
        connect(add, &QPushButton::clicked, this, [this] { add_component(); });
        connect(draft, &QPushButton::clicked, this, [this] { save(false); });
        connect(execute, &QPushButton::clicked, this, [this] { save(true); });
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        load_products();
    }

private:
    QLineEdit* line(const char* name, const char* arabic, const char* english) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        bind_pair(*m_texts, field, "placeholderText", arabic, english);
        return field;
    }
    QPushButton* button(const char* name, const char* arabic, const char* english, const char* variant) {
        auto* made = new QPushButton(this);
        made->setObjectName(name);
        bind_pair(*m_texts, made, "text", arabic, english);
        set_variant(made, variant);
        return made;
    }
    // Read from the screen's context at each use and not stored, so a call carries the branch
    // current at that moment.
    int64_t branch() const { return current_branch_id(m_screen->context()); }
    int64_t product() const { return chosen_id(m_products); }

    // Finished products: active, neither raw materials nor services, newest first, at most 300.
    void load_products() {
        QPointer<NewOrderDialog> self = this;
        m_screen->run_calls({{"get_all_products", Json::array(), {}}}, [self](const Json& results) {
            if (!self) return;
            self->m_finished = Json::array();
            self->m_raw_rows = Json::array();
            for (const Json& row : results[0]) {
                // The raw material flag is tested first, so a row flagged as both raw material and
                // service still lands in the raw list. A row with neither flag counts as a
                // finished product.
                if (flag_of(row, "is_raw_material")) self->m_raw_rows.push_back(row);
                else if (!flag_of(row, "is_service")) self->m_finished.push_back(row);
            }
            auto& rows = self->m_finished.get_ref<Json::array_t&>();
            std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) { return hr::id_of(a) > hr::id_of(b); });
            // The cut must follow the sort, so that the highest ids are the ones kept: of 450
            // products, the 150 with the lowest ids are dropped. The raw material list is not
            // limited.
            if (rows.size() > 300) rows.resize(300);
            // The search texts are applied here too, because the user may have typed in them while
            // the rows were loading.
            fill_list(self->m_products, self->m_finished, self->m_product_search->text());
            fill_list(self->m_raw, self->m_raw_rows, self->m_raw_search->text());
        });
    }

    void refresh_preview() {
        // Dropping the old snapshot first keeps save() from sending the previous product's
        // materials while the new one is being fetched. The table keeps its old rows until
        // show_preview() runs.
        m_preview = nullptr;
        // With no product or a zero quantity there is nothing to ask the store, so the table is
        // emptied at once.
        if (product() == 0 || m_quantity->value() <= 0) {
            show_preview();
            return;
        }
        QPointer<NewOrderDialog> self = this;
        m_screen->run_calls({{"get_production_recipe_snapshot", Json::array({product(), m_quantity->value(), branch()}), {}}},
                            [self](const Json& results) {
                                if (!self) return;
                                self->m_preview = results[0];
                                self->show_preview();
                            });
    }

    void show_preview() {
        // A null preview is read as an empty list, which leaves the table with its headers and no
        // rows.
        const Json components = m_preview.is_object() ? m_preview["components"] : Json::array();
        hr::reset_table(m_recipe, kRecipeHeaders, static_cast<int>(components.size()));
        const QColor short_colour = theme_colours().danger;
        for (int r = 0; r < static_cast<int>(components.size()); ++r) {
            const Json& line = components[static_cast<size_t>(r)];
            bool is_short = flag_of(line, "is_short");
            // Needs the same order as the first six headers, since the loop below places cells by
            // position.
            const QString cells[] = {qs(text_of(line, "name")),
                                     quantity_text(number_of(line, "quantity_per_unit")),
                                     quantity_text(number_of(line, "needed_qty")),
                                     quantity_text(number_of(line, "available_qty")),
                                     quantity_text(number_of(line, "shortage_qty")),
                                     hr::money_text(number_of(line, "line_cost"))};
            for (int c = 0; c < 6; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                // Columns 3 and 4 are the available and missing quantities; only these are
                // coloured on a short line.
                if (is_short && (c == 3 || c == 4)) item->setForeground(short_colour);
                m_recipe->setItem(r, c, item);
            }
            int64_t component = json_id(line["component_product_id"]).value_or(0);
            auto* remove = hr::cell_button(m_recipe, "order_remove_component", pair_text("حذف", "Remove"), "danger");
            // The handler keeps the component's id and not its row number, because the rows are
            // rebuilt with every preview and a number could point to another material.
            connect(remove, &QPushButton::clicked, this, [this, component] { remove_component(component); });
            m_recipe->setCellWidget(r, 6, remove);
        }
        m_recipe->resizeColumnsToContents();
        show_summary();
    }

    // Adds the labour and other costs from the fields to the snapshot's material cost, then
    // divides by the quantity. Materials of 40, labour of 15 and other costs of 5 make 60, so 12
    // units cost 5 each. A quantity of 0 shows a unit cost of 0 instead of dividing by zero. The
    // waste quantity does not enter these figures.
    void show_summary() {
        double material = m_preview.is_object() ? number_of(m_preview, "material_cost") : 0;
        int count = m_preview.is_object() ? static_cast<int>(number_of(m_preview, "component_count")) : 0;
        double total = material + m_labor->value() + m_other->value();
        double quantity = m_quantity->value();
        m_summary->setText(pair_text("عدد المواد", "Materials") + ": " + QString::number(count) + "  |  " +
                           pair_text("قيمتها", "Their value") + ": " + hr::money_text(material) + "  |  " +
                           pair_text("التكلفة الإجمالية", "Total cost") + ": " + hr::money_text(total) + "  |  " +
                           pair_text("تكلفة الوحدة", "Unit cost") + ": " +
                           hr::money_text(quantity > 0 ? total / quantity : 0));
        int shortages = m_preview.is_object() ? static_cast<int>(number_of(m_preview, "shortage_count")) : 0;
        if (shortages > 0) {
            // The amount is formatted once, so both languages show the same text.
            QString value = hr::money_text(number_of(m_preview, "shortage_value"));
            m_shortage->setText(pair_text("يوجد عجز في " + std::to_string(shortages) + " مادة بقيمة تقديرية " + utf8(value),
                                          "Short of " + std::to_string(shortages) + " material(s), estimated at " +
                                              utf8(value)));
            m_shortage->setStyleSheet(QString("color: %1;").arg(theme_colours().danger.name()));
        } else {
            m_shortage->setText(pair_text("لا يوجد عجز في المواد الخام", "No raw material is short"));
            m_shortage->setStyleSheet(QString("color: %1;").arg(theme_colours().success.name()));
        }
    }

    // The message stays in the dialog's error label and also appears as a passing notice on the
    // screen. Returning nothing lets callers write `return refuse(...)` to report and stop in one
    // step.
    void refuse(const QString& message) {
        m_error->setText(message);
        show_snack(m_screen, message, SnackKind::Failure);
    }

    // Checks the finished product, then the raw material, then the amount, and reports only the
    // first that fails. The change goes to the store at once and does not wait for the order to be
    // saved. For product 12, material 40 and 0.25 per unit, the arguments are 12, 40, 0.25.
    void add_component() {
        if (product() == 0) return refuse(pair_text("اختر المنتج النهائي أولًا", "Choose the finished product first"));
        int64_t component = chosen_id(m_raw);
        if (component == 0) return refuse(pair_text("اختر مادة خام", "Choose a raw material"));
        if (m_per_unit->value() <= 0)
            return refuse(pair_text("كمية المكون يجب أن تكون أكبر من صفر", "A component's quantity must be greater than zero"));
        change_recipe({"set_product_component", Json::array({product(), component, m_per_unit->value()}), {}});
    }

    // The product is read when the button is clicked, so the removal applies to the one selected
    // at that moment.
    void remove_component(int64_t component) {
        change_recipe({"remove_product_component", Json::array({product(), component}), {}});
    }

    // The table is never edited directly. After a successful change the snapshot is fetched again,
    // so the rows, costs and shortages all come from the store; after a failure the table stays as
    // it was and only the error text changes.
    void change_recipe(StoreCall call) {
        m_error->clear();
        QPointer<NewOrderDialog> self = this;
        m_screen->run_calls({std::move(call)}, [self](const Json&) {
            if (self) self->refresh_preview();
        }, [self](const QString& message) {
            if (self) self->m_error->setText(message);
        });
    }

    // Saves a draft or runs the production from the same fields. Both need a product, a positive
    // quantity and a preview that has arrived; running also needs a recipe and enough stock. The
    // checks run in that order and the first failure ends the save, so no store call is made.
    void save(bool execute) {
        m_error->clear();
        if (product() == 0) return refuse(pair_text("اختر المنتج المراد إنتاجه", "Choose the product to make"));
        if (m_quantity->value() <= 0)
            return refuse(pair_text("كمية الإنتاج يجب أن تكون أكبر من صفر", "The production quantity must be greater than zero"));
        if (!m_preview.is_object()) return;  // the preview of this product and quantity is still on its way
        // Only running is refused for a missing recipe; a draft may be saved with no components.
        if (execute && number_of(m_preview, "component_count") <= 0)
            return refuse(pair_text("لا توجد وصفة لهذا المنتج. أضف المواد الخام أولًا.",
                                    "This product has no recipe. Add its raw materials first."));
        // The snapshot itself says whether stock may go negative. When it does, a shortage no
        // longer blocks the run; a draft is not held back by one in either case.
        if (execute && flag_of(m_preview, "has_shortage") && !flag_of(m_preview, "allow_negative_stock"))
            return refuse(pair_text("يوجد عجز في المواد الخام. راجع المعاينة قبل التنفيذ.",
                                    "Raw materials are short. Review the preview before running."));
        Json components = Json::array();
        // The quantity sent is the required amount shown in the table, not the amount per unit.
        for (const Json& line : m_preview["components"])
            components.push_back({{"id", line["component_product_id"]}, {"qty", line["needed_qty"]}});
        QString notes = m_notes->text().trimmed();
        Json kwargs = {{"product_id", product()},
                       {"quantity", m_quantity->value()},
                       {"labor_cost", m_labor->value()},
                       {"other_costs", m_other->value()},
                       {"components", components},
                       {"branch_id", branch()},
                       {"notes", notes.isEmpty() ? Json(nullptr) : Json(utf8(notes))},
                       {"waste_quantity", m_waste->value()}};
        // The cost update choice and the completed status go only with a run; for a draft the
        // checkbox has no effect.
        if (execute) {
            kwargs["update_cost_price"] = m_update_cost->isChecked();
            kwargs["status"] = "completed";
        }
        QPointer<NewOrderDialog> self = this;
        // `done` and the screen are copied out of the members, because the success handler has to
        // use them even when the dialog has been deleted and `self` is null.
        std::function<void()> done = m_done;
        BackofficeScreen* screen = m_screen;
        m_screen->run_calls(
            {{execute ? "add_production_order" : "create_production_order_draft", Json::array(), kwargs}},
            [self, done, screen, execute](const Json&) {
                show_snack(screen,
                           execute ? pair_text("تم تنفيذ الإنتاج", "Production completed")
                                   : pair_text("تم حفظ أمر الإنتاج كمسودة", "The production order was saved as a draft"),
                           SnackKind::Success);
                // The dialog closes before `done` runs. If the user closed it earlier, `done`
                // still runs, because the order was saved all the same.
                if (self) self->close();
                if (done) done();
            },
            [self](const QString& message) {
                // The dialog stays open with its entries, so the user can correct them and save
                // again.
                if (self) self->m_error->setText(message);
            });
    }

    // The screen is this dialog's Qt parent, so it outlives the dialog and can be used without a
    // guard.
    BackofficeScreen* m_screen;
    std::function<void()> m_done;
    // Set in the initialiser list because the constructor body and the line() and button() helpers
    // bind their texts through it.
    i18n::TextBindings* m_texts;
    QLineEdit* m_product_search = nullptr;
    QListWidget* m_products = nullptr;
    QDoubleSpinBox* m_quantity = nullptr;
    QDoubleSpinBox* m_waste = nullptr;
    QDoubleSpinBox* m_labor = nullptr;
    QDoubleSpinBox* m_other = nullptr;
    QLineEdit* m_notes = nullptr;
    QCheckBox* m_update_cost = nullptr;
    QLineEdit* m_raw_search = nullptr;
    QListWidget* m_raw = nullptr;
    QDoubleSpinBox* m_per_unit = nullptr;
    QTableWidget* m_recipe = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_shortage = nullptr;
    QLabel* m_error = nullptr;
    // The full lists from the last load, kept so that each search can start again from all rows
    // and not from those already filtered.
    Json m_finished = Json::array();
    Json m_raw_rows = Json::array();
    // Null while no snapshot is held: at the start, after a reset, or while a reply is awaited.
    // Readers must test is_object() before looking up a key.
    Json m_preview;
};

}  // namespace

// No owner is needed here: the screen is the parent, and closing the dialog deletes it.
void open_new_order_dialog(BackofficeScreen* screen, std::function<void()> done) {
    auto* dialog = new NewOrderDialog(screen, std::move(done));
    dialog->open();
}

}  // namespace orvessa::ui::production
