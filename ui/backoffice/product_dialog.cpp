// The product form. Every list page is a small editable table; the form is read back into the store's shape.
#include "ui/backoffice/product_dialog.hpp"
#include "ui/common/backoffice_style.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Missing and null values both give an empty string. Floats are printed with up to 12 significant
// digits, so 0.1 + 0.2 shows as 0.3 and 2.50 as 2.5; integers and other kinds go through dump().
QString cell_text(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    if (found->is_string()) return qs(found->get<std::string>());
    if (found->is_number_float()) return QString::number(found->get<double>(), 'g', 12);
    return qs(found->dump());
}

QDoubleSpinBox* money_box(QWidget* parent, const char* name, int decimals = 2) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // The box clamps to this range and rounds to its decimals on setValue() too, so what form()
    // reads back is already bounded, unlike the free text of the table cells.
    box->setRange(0, 1e9);
    box->setDecimals(decimals);
    // Fixes the digits and the decimal point to the English form, whatever locale the application
    // runs in.
    box->setLocale(QLocale(QLocale::English));
    return box;
}

QLineEdit* line(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// A page with an editable table and its add/remove buttons.
QWidget* table_page(QWidget* parent, QTableWidget*& table, const QStringList& headers, const QString& object_name) {
    // Returns the page for the tab and hands the table back through the reference parameter, so
    // the caller's member is set before the function returns. The buttons are named after the
    // table, which lets the constructor find one of them again by name.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    table = new QTableWidget(0, static_cast<int>(headers.size()), page);
    table->setObjectName(object_name);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(pair_text("➕ إضافة سطر", "➕ Add line"), page);
    add->setObjectName(object_name + "_add");
    auto* remove = new QPushButton(pair_text("حذف السطر", "Remove line"), page);
    remove->setObjectName(object_name + "_remove");
    set_variant(add, "plain");
    set_variant(remove, "plain");
    QTableWidget* target = table;
    // The page is the context object of both slots, so they are disconnected when it is destroyed.
    // The new row has no items yet; cell() copes with that.
    QObject::connect(add, &QPushButton::clicked, page, [target] { target->insertRow(target->rowCount()); });
    QObject::connect(remove, &QPushButton::clicked, page, [target] {
        // currentRow() is -1 when no cell is current, and then nothing is removed.
        if (target->currentRow() >= 0) target->removeRow(target->currentRow());
    });
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

// The id is stored in the first cell under Qt::UserRole, so it stays with its row when other rows
// are removed, and form() reads it back from there. With an id, `cells` must hold at least one
// entry, since the first item is created by the loop, and the id must be a number.
void put_row(QTableWidget* table, const QStringList& cells, const Json& id = nullptr) {
    int row = table->rowCount();
    table->insertRow(row);
    for (int c = 0; c < cells.size(); ++c) table->setItem(row, c, new QTableWidgetItem(cells[c]));
    if (!id.is_null()) table->item(row, 0)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id.get<int64_t>()));
}

// A cell that was never filled has no item at all, so a null item reads as empty text.
QString cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}

Json number_cell(const QTableWidget* table, int row, int column) {
    QString text = cell(table, row, column);
    bool ok = false;
    double value = text.toDouble(&ok);
    return ok ? Json(value) : Json(nullptr);
}

// A cell that is empty after trimming is sent as null, whereas the name, barcode and unit fields
// of the first tab are sent as an empty string.
Json text_cell(const QTableWidget* table, int row, int column) {
    QString text = cell(table, row, column);
    return text.isEmpty() ? Json(nullptr) : Json(utf8(text));
}

}  // namespace

// Builds all the tabs empty and fills them at the end. The raw materials are copied into a member
// because the button that adds a component needs them after the constructor has returned; units,
// variants, modifiers, components and batches are only read by fill().
ProductDialog::ProductDialog(const ProductDialogData& data, Saver save, QWidget* parent)
    : QDialog(parent), m_product(data.product), m_save(std::move(save)), m_raw_materials(data.raw_materials) {
    setObjectName("product_dialog");
    setWindowTitle(editing() ? pair_text("تعديل منتج", "Edit product") : pair_text("إضافة منتج جديد", "Add new product"));
    setMinimumSize(720, 560);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("product_tabs");
    layout->addWidget(tabs);

    auto* basics = new QWidget(tabs);
    auto* form = new QFormLayout(basics);
    m_name = line(basics, "name_field");
    m_barcode = line(basics, "barcode_field");
    m_category = new QComboBox(basics);
    m_category->setObjectName("category_combo");
    m_unit = line(basics, "unit_field");
    // Default for a new product; when editing, fill() replaces it with the stored unit.
    m_unit->setText(qs("قطعة"));
    m_price = money_box(basics, "price_field");
    m_wholesale = money_box(basics, "wholesale_field");
    m_special = money_box(basics, "special_field");
    // Costs keep four decimals and quantities three, because the box rounds what it is given: a
    // cost of 0.0125 would turn into 0.01 with the default two.
    m_cost = money_box(basics, "cost_field", 4);
    m_stock = money_box(basics, "stock_field", 3);
    m_min_stock = money_box(basics, "min_stock_field", 3);
    m_weighted = new QCheckBox(pair_text("منتج وزني (ميزان)", "Weighed item (scale)"), basics);
    m_weighted->setObjectName("weighted_check");
    m_plu = line(basics, "plu_field");
    // Matches the unticked box above. toggled is emitted only on a change, so the starting state
    // has to be set by hand.
    m_plu->setEnabled(false);
    connect(m_weighted, &QCheckBox::toggled, m_plu, &QWidget::setEnabled);
    m_service = new QCheckBox(pair_text("خدمة (بدون مخزون)", "Service (no stock)"), basics);
    m_service->setObjectName("service_check");
    m_serials = new QCheckBox(pair_text("له أرقام تسلسلية", "Has serial numbers"), basics);
    m_serials->setObjectName("serials_check");
    m_raw_material = new QCheckBox(pair_text("مادة خام", "Raw material"), basics);
    m_raw_material->setObjectName("raw_material_check");
    m_active = new QCheckBox(pair_text("نشط", "Active"), basics);
    m_active->setObjectName("active_check");
    m_active->setChecked(true);
    form->addRow(pair_text("اسم المنتج", "Product name"), m_name);
    form->addRow(pair_text("الباركود", "Barcode"), m_barcode);
    form->addRow(pair_text("الصنف", "Category"), m_category);
    form->addRow(pair_text("الوحدة", "Unit"), m_unit);
    form->addRow(pair_text("سعر البيع (مفرق)", "Retail price"), m_price);
    form->addRow(pair_text("سعر الجملة", "Wholesale price"), m_wholesale);
    form->addRow(pair_text("سعر الموزع (خاص)", "Distributor (special) price"), m_special);
    form->addRow(pair_text("سعر التكلفة", "Cost price"), m_cost);
    form->addRow(editing() ? pair_text("المخزون", "Stock") : pair_text("المخزون الافتتاحي", "Opening stock"), m_stock);
    form->addRow(pair_text("الحد الأدنى للمخزون", "Minimum stock"), m_min_stock);
    form->addRow(m_weighted, m_plu);
    form->addRow(m_service, m_serials);
    form->addRow(m_raw_material, m_active);
    tabs->addTab(basics, pair_text("البيانات الأساسية", "Basics"));

    tabs->addTab(table_page(tabs, m_units,
                            {pair_text("الوحدة", "Unit"), pair_text("الباركود", "Barcode"),
                             pair_text("عدد القطع", "Pieces"), pair_text("السعر", "Price")},
                            "units_table"),
                 pair_text("الوحدات", "Units"));
    tabs->addTab(table_page(tabs, m_variants,
                            {pair_text("المتغير", "Variant"), pair_text("الباركود", "Barcode"),
                             pair_text("السعر", "Price"), pair_text("المخزون", "Stock")},
                            "variants_table"),
                 pair_text("المتغيرات", "Variants"));
    tabs->addTab(table_page(tabs, m_modifiers, {pair_text("الإضافة", "Modifier"), pair_text("فرق السعر", "Price change")},
                            "modifiers_table"),
                 pair_text("الإضافات", "Modifiers"));
    QWidget* components_page = table_page(tabs, m_components,
                                          {pair_text("المادة الخام", "Raw material"), pair_text("الكمية", "Quantity")},
                                          "components_table");
    // A component row chooses among the raw materials.
    auto* add_component = components_page->findChild<QPushButton*>("components_table_add");
    // Drops the handler set by table_page(), which would otherwise insert a second, plain row on
    // each click. This has to run before the connect below, since it removes every connection from
    // the button. The remove button keeps its shared handler.
    disconnect(add_component, nullptr, nullptr, nullptr);
    connect(add_component, &QPushButton::clicked, this, [this] {
        int row = m_components->rowCount();
        m_components->insertRow(row);
        auto* choice = new QComboBox(m_components);
        // Each choice carries the material's id as item data, which is what form() sends; the name
        // is only shown. Every material must therefore have a numeric "id".
        for (const Json& material : m_raw_materials)
            choice->addItem(cell_text(material, "name"), QVariant::fromValue<qlonglong>(material["id"].get<int64_t>()));
        // The table takes ownership of the combo box. Column 0 of this table holds a widget and no
        // item, so its value must be read with cellWidget() and not with cell().
        m_components->setCellWidget(row, 0, choice);
    });
    tabs->addTab(components_page, pair_text("المكونات والوصفة", "Components"));

    auto* serials_page = new QWidget(tabs);
    auto* serials_layout = new QVBoxLayout(serials_page);
    serials_layout->addWidget(new QLabel(pair_text("رقم تسلسلي جديد في كل سطر", "One new serial number per line"), serials_page));
    m_serial_numbers = new QPlainTextEdit(serials_page);
    m_serial_numbers->setObjectName("serial_numbers");
    serials_layout->addWidget(m_serial_numbers);
    tabs->addTab(serials_page, pair_text("الأرقام التسلسلية", "Serials"));
    tabs->addTab(table_page(tabs, m_batches,
                            {pair_text("رقم الدفعة", "Batch"), pair_text("تاريخ الانتهاء", "Expiry (YYYY-MM-DD)"),
                             pair_text("الكمية", "Quantity")},
                            "batches_table"),
                 pair_text("الدفعات والصلاحية", "Batches"));

    DialogFooter footer = add_dialog_footer(this, layout);
    m_error = footer.error;
    m_save_button = footer.save;
    connect(m_save_button, &QPushButton::clicked, this, &ProductDialog::save);
    // Has to come last: fill() writes to the widgets of nearly every tab, and it relies on the
    // toggled connection to enable the PLU field of a weighed product.
    fill(data);
}

void ProductDialog::fill(const ProductDialogData& data) {
    // The invalid QVariant marks "no category", and form() turns it into null. Being added first,
    // it is entry 0, the one selected for a new product.
    m_category->addItem(pair_text("بدون صنف", "No category"), QVariant());
    for (const Json& category : data.categories)
        m_category->addItem(cell_text(category, "name"), QVariant::fromValue<qlonglong>(category["id"].get<int64_t>()));
    // A new product needs only the category list; its other widgets keep the defaults set by the
    // constructor.
    if (!editing()) return;
    const Json& p = m_product;
    // A missing, null or non-numeric value reads as 0. Flags go through the same path, so they
    // must be stored as 0 or 1, as form() writes them; a JSON true is not a number and would read
    // as off.
    auto number = [&](const char* key) { return p.contains(key) && p[key].is_number() ? p[key].get<double>() : 0.0; };
    auto flag = [&](const char* key) { return number(key) != 0; };
    m_name->setText(cell_text(p, "name"));
    m_barcode->setText(cell_text(p, "barcode"));
    // findData() gives -1 for a category that is not in the list, and max() turns that into entry
    // 0, "No category", instead of a combo box with nothing selected.
    if (p.contains("category_id") && p["category_id"].is_number())
        m_category->setCurrentIndex(std::max(0, m_category->findData(QVariant::fromValue<qlonglong>(p["category_id"].get<int64_t>()))));
    m_unit->setText(cell_text(p, "unit"));
    m_price->setValue(number("sell_price"));
    m_wholesale->setValue(number("wholesale_price"));
    m_special->setValue(number("distributor_price"));
    m_cost->setValue(number("cost_price"));
    m_stock->setValue(number("stock_qty"));
    // Locked because form() leaves stock_qty out when editing, so a number typed here would not be
    // saved.
    m_stock->setEnabled(false);
    m_stock->setToolTip(pair_text("يتغير المخزون من تسويات المخزون", "Stock changes through stock adjustments"));
    m_min_stock->setValue(number("min_stock_qty"));
    m_weighted->setChecked(flag("is_weighted"));
    m_plu->setText(cell_text(p, "weight_code"));
    m_service->setChecked(flag("is_service"));
    m_serials->setChecked(flag("has_serials"));
    m_raw_material->setChecked(flag("is_raw_material"));
    // A product without an is_active key counts as active; when the key is present its value
    // decides.
    m_active->setChecked(!p.contains("is_active") || flag("is_active"));
    // Units and modifiers are loaded without an id, so form() sends them back by content alone.
    // Variants and batches pass theirs to put_row() and keep it through edits of the cell text.
    for (const Json& u : data.units)
        put_row(m_units, {cell_text(u, "unit_name"), cell_text(u, "barcode"), cell_text(u, "quantity_per_unit"),
                          cell_text(u, "sell_price")});
    for (const Json& v : data.variants)
        put_row(m_variants, {cell_text(v, "variant_name"), cell_text(v, "barcode"), cell_text(v, "sell_price"),
                             cell_text(v, "stock_qty")},
                v["id"]);
    for (const Json& m : data.modifiers) put_row(m_modifiers, {cell_text(m, "name"), cell_text(m, "price_adjustment")});
    for (const Json& c : data.components) {
        m_components->insertRow(m_components->rowCount());
        int row = m_components->rowCount() - 1;
        auto* choice = new QComboBox(m_components);
        for (const Json& material : m_raw_materials)
            choice->addItem(cell_text(material, "name"), QVariant::fromValue<qlonglong>(material["id"].get<int64_t>()));
        // A component may be a product that is not among the raw materials. With materials 3 and 5
        // and a component 9, it is added as a third entry and selected at index 2. Without this
        // nothing would be selected, and form() would skip the row, losing the component on save.
        if (choice->findData(QVariant::fromValue<qlonglong>(c["component_product_id"].get<int64_t>())) < 0)
            choice->addItem(cell_text(c, "product_name"),
                            QVariant::fromValue<qlonglong>(c["component_product_id"].get<int64_t>()));
        choice->setCurrentIndex(choice->findData(QVariant::fromValue<qlonglong>(c["component_product_id"].get<int64_t>())));
        m_components->setCellWidget(row, 0, choice);
        m_components->setItem(row, 1, new QTableWidgetItem(cell_text(c, "quantity")));
    }
    for (const Json& b : data.batches)
        put_row(m_batches, {cell_text(b, "batch_number"), cell_text(b, "expiry_date"), cell_text(b, "quantity")}, b["id"]);
}

// Collects the widgets into "fields" for the product itself and "parts" for the lists of the other
// tabs. It checks nothing and changes nothing: cells that are empty or do not parse simply arrive
// as null.
Json ProductDialog::form() const {
    Json fields = {{"name", utf8(m_name->text().trimmed())},
                   {"barcode", utf8(m_barcode->text().trimmed())},
                   {"category_id", m_category->currentData().isValid() ? Json(m_category->currentData().toLongLong())
                                                                        : Json(nullptr)},
                   {"unit", utf8(m_unit->text().trimmed())},
                   {"sell_price", m_price->value()},
                   {"wholesale_price", m_wholesale->value()},
                   {"distributor_price", m_special->value()},
                   {"cost_price", m_cost->value()},
                   {"stock_qty", m_stock->value()},
                   {"min_stock_qty", m_min_stock->value()},
                   {"is_weighted", m_weighted->isChecked() ? 1 : 0},
                   {"weight_code", m_weighted->isChecked() ? Json(utf8(m_plu->text().trimmed())) : Json(nullptr)},
                   {"is_service", m_service->isChecked() ? 1 : 0},
                   {"has_serials", m_serials->isChecked() ? 1 : 0},
                   {"is_raw_material", m_raw_material->isChecked() ? 1 : 0}};
    if (editing()) {
        // Stock moves only through adjustments and documents, which keep the ledger.
        fields.erase("stock_qty");
        fields["is_active"] = m_active->isChecked() ? 1 : 0;
    }
    // Order matters here: with both boxes ticked the later entry overwrites the first, so
    // product_type and track_mode end up as "serial". With neither ticked, both keys are left out.
    for (auto [box, kind] : {std::pair{m_service, "service"}, std::pair{m_serials, "serial"}}) {
        if (!box->isChecked()) continue;
        fields["product_type"] = kind;
        fields["track_mode"] = kind;
    }

    Json units = Json::array(), variants = Json::array(), modifiers = Json::array(), components = Json::array(),
         batches = Json::array(), serials = Json::array();
    // Every row is sent, including one that was added and left blank, which becomes an object of
    // four nulls.
    for (int r = 0; r < m_units->rowCount(); ++r)
        units.push_back({{"unit_name", text_cell(m_units, r, 0)}, {"barcode", text_cell(m_units, r, 1)},
                         {"quantity_per_unit", number_cell(m_units, r, 2)}, {"sell_price", number_cell(m_units, r, 3)}});
    for (int r = 0; r < m_variants->rowCount(); ++r) {
        Json variant = {{"variant_name", text_cell(m_variants, r, 0)}, {"barcode", text_cell(m_variants, r, 1)},
                        {"sell_price", number_cell(m_variants, r, 2)}, {"stock_qty", number_cell(m_variants, r, 3)}};
        // Only rows loaded by fill() carry an id. A variant loaded with id 7 is sent with "id": 7
        // even after it is renamed, while a row added in the dialog has no "id" key.
        if (auto* item = m_variants->item(r, 0); item && item->data(Qt::UserRole).isValid())
            variant["id"] = item->data(Qt::UserRole).toLongLong();
        variants.push_back(variant);
    }
    for (int r = 0; r < m_modifiers->rowCount(); ++r)
        modifiers.push_back({{"name", text_cell(m_modifiers, r, 0)}, {"price_adjustment", number_cell(m_modifiers, r, 1)}});
    for (int r = 0; r < m_components->rowCount(); ++r) {
        auto* choice = qobject_cast<QComboBox*>(m_components->cellWidget(r, 0));
        // Skips a row whose combo box has no entry to choose, as happens when a row is added while
        // there are no raw materials.
        if (!choice || !choice->currentData().isValid()) continue;
        components.push_back({{"component_product_id", choice->currentData().toLongLong()},
                              {"quantity", number_cell(m_components, r, 1)}});
    }
    for (int r = 0; r < m_batches->rowCount(); ++r) {
        // The expiry date goes out as the text typed, trimmed but not checked against the format
        // in the header.
        Json batch = {{"batch_number", text_cell(m_batches, r, 0)}, {"expiry_date", text_cell(m_batches, r, 1)},
                      {"quantity", number_cell(m_batches, r, 2)}};
        if (auto* item = m_batches->item(r, 0); item && item->data(Qt::UserRole).isValid())
            batch["id"] = item->data(Qt::UserRole).toLongLong();
        batches.push_back(batch);
    }
    // Lines of spaces survive SkipEmptyParts, hence the second test after trimming: "A1", an empty
    // line, "  " and "B2 " give A1 and B2. Repeated numbers are kept. fill() does not load
    // existing serials, so this list holds only what was entered in the dialog.
    for (const QString& serial : m_serial_numbers->toPlainText().split('\n', Qt::SkipEmptyParts))
        if (!serial.trimmed().isEmpty()) serials.push_back(utf8(serial.trimmed()));
    Json parts = {{"units", units},           {"variants", variants}, {"modifiers", modifiers},
                  {"components", components}, {"serials", serials},   {"batches", batches}};
    Json result = {{"fields", fields}, {"parts", parts}};
    // The key is present only for an edit, which lets the receiver tell it from a new product.
    if (editing()) result["product_id"] = m_product["id"];
    return result;
}

void ProductDialog::save() {
    // The name is the one field checked before the form is handed over; a name made only of spaces
    // is refused as well.
    if (m_name->text().trimmed().isEmpty()) {
        m_error->setText(pair_text("اسم المنتج مطلوب", "The product needs a name"));
        return;
    }
    m_error->clear();
    // Blocks a second save while the first is pending. It must come before m_save(): if the answer
    // came back during that call, disabling afterwards would leave the button off after a failure.
    m_save_button->setEnabled(false);
    QPointer<ProductDialog> self(this);  // the dialog may be closed while the store answers
    m_save(form(), [self](bool ok, const QString& message) {
        // The pointer turns null when the dialog is destroyed, not when it is merely hidden, so a
        // hidden dialog that still exists handles the answer as usual.
        if (!self) return;
        self->m_save_button->setEnabled(true);
        if (ok) {
            self->accept();
        } else {
            // On failure the dialog stays open with all its input, and the button, enabled again
            // above, allows another try.
            self->m_error->setText(message);
        }
    });
}

}  // namespace orvessa::ui
