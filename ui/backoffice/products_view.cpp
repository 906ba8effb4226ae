// The catalog screen. Every read runs on a worker; typing waits a moment so a fast typist costs one read.
#include "ui/backoffice/products_view.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "i18n/qt/text_bindings.hpp"
#include "store/catalog/catalog_support.hpp"
#include "ui/backoffice/backoffice_screens.hpp"
#include "ui/backoffice/product_dialog.hpp"
#include "ui/backoffice/products_model.hpp"
#include "ui/backoffice/web_store_import_dialog.hpp"
#include "devices/labels/barcode_sheet.hpp"
#include "store/core/text.hpp"
#include "ui/pos/weight_label_dialog.hpp"
#include "ui/common/confirm_question.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// Widgets and the model come first, then the connections, then the reads. The rights, the category
// list and the first product page are requested separately, so the code that handles one answer
// must not count on another having arrived.
ProductsView::ProductsView(const ScreenArgs& args) : BackofficeScreen(args, "screen_products") {
    add_title("المنتجات", "Products");
    auto* filters = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName("product_search");
    m_search->setClearButtonEnabled(true);
    bind_pair(texts(), m_search, "placeholderText", "🔍 بحث بالاسم أو الباركود أو كود الميزان",
              "🔍 Search by name, barcode or PLU");
    m_category = new QComboBox(this);
    m_category->setObjectName("category_filter");
    // The entry for all categories carries an invalid QVariant, which apply_filter() turns into a
    // null category_id. It must stay at index 0, where the retranslation below rewrites its text.
    // It is added before the signal is connected, so selecting it starts no read.
    m_category->addItem(pair_text("كل الأصناف", "All categories"), QVariant());
    m_low_stock = new QCheckBox(this);
    m_low_stock->setObjectName("low_stock_filter");
    bind_pair(texts(), m_low_stock, "text", "المخزون المنخفض فقط", "Low stock only");
    // Add, edit and deactivate show once the rights are known; the label buttons serve anyone who sees products.
    m_add = action_button("add_product_button", "➕ إضافة منتج (F1)", "➕ Add product (F1)", "primary");
    m_edit = action_button("edit_product_button", "✏️ تعديل", "✏️ Edit", "plain");
    m_deactivate = action_button("deactivate_product_button", "🗑 حذف (إيقاف)", "🗑 Delete (deactivate)", "danger");
    m_weight_label = action_button("weight_label_button", "⚖️ طباعة باركود وزن", "⚖️ Print weight barcode", "plain");
    m_barcode_sheet = action_button("barcode_sheet_button", "🏷️ ملصقات باركود", "🏷️ Barcode labels", "plain");
    m_web_import = action_button("web_import_button", "🌐 استيراد من متجر إلكتروني", "🌐 Import from web store", "plain");
    m_weight_label->show();
    m_barcode_sheet->show();
    label_opener = devices::open_in_browser;
    filters->addWidget(m_search, 3);
    filters->addWidget(m_category, 1);
    filters->addWidget(m_low_stock);
    filters->addWidget(m_weight_label);
    filters->addWidget(m_barcode_sheet);
    filters->addWidget(m_web_import);
    filters->addWidget(m_edit);
    filters->addWidget(m_deactivate);
    filters->addWidget(m_add);
    body()->addLayout(filters);

    // Adapts the model's page request to a store call. A failed read is answered with an empty
    // page and no more to come, so the model still hears back: it clears its loading flag and
    // stops asking as the user scrolls. A later reload or filter change tries again.
    m_model = new ProductsModel(
        [this](const Json& kwargs, std::function<void(const Json&)> done) {
            run_calls({{"get_products_page", Json::array(), kwargs}},
                      [done](const Json& results) { done(results[0]); },
                      [done](const QString&) { done(Json{{"rows", Json::array()}, {"more", false}}); });
        },
        this);
    m_table = new QTableView(this);
    m_table->setObjectName("products_table");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The call without a column sets the mode of all columns, so it has to come before the one
    // that stretches Name. Both need the model to be set already, since the header has no sections
    // until then.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(ProductsModel::Name, QHeaderView::Stretch);
    m_table->verticalHeader()->setDefaultSectionSize(30);
    body()->addWidget(m_table, 1);
    m_status = new QLabel(this);
    m_status->setObjectName("products_status");
    set_variant(m_status, "caption");
    body()->addWidget(m_status);

    // Each keystroke restarts the single-shot timer. Keys at 0, 100 and 200 ms lead to one read at
    // 380 ms, 180 ms after the last.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(180);
    connect(m_typing, &QTimer::timeout, this, &ProductsView::apply_filter);
    connect(m_search, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    // The category and the check box apply at once, since a choice there is a single act. If the
    // typing timer is still running, it fires later and reads the same filter again.
    connect(m_category, &QComboBox::currentIndexChanged, this, &ProductsView::apply_filter);
    connect(m_low_stock, &QCheckBox::toggled, this, &ProductsView::apply_filter);
    connect(m_add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_table->currentIndex().isValid()) edit_row(m_table->currentIndex().row());
    });
    connect(m_deactivate, &QPushButton::clicked, this, &ProductsView::deactivate_selected);
    connect(m_weight_label, &QPushButton::clicked, this, &ProductsView::print_weight_label_for_selected);
    connect(m_barcode_sheet, &QPushButton::clicked, this, &ProductsView::print_barcode_sheet_for_selected);
    connect(m_web_import, &QPushButton::clicked, this, &ProductsView::open_web_store_import);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { edit_row(index.row()); });
    // The count is of rows held, not of the catalog, so the text mentions scrolling while more
    // pages remain. The signal also comes for an empty page, which brings the count to 0 when a
    // search finds nothing.
    connect(m_model, &ProductsModel::page_arrived, this, [this] {
        m_status->setText(m_model->has_more()
                              ? pair_text("%1 منتج معروض، مرّر للمزيد", "%1 products shown, scroll for more").arg(m_model->rowCount())
                              : pair_text("%1 منتج", "%1 products").arg(m_model->rowCount()));
    });
    // These texts are computed once by pair_text or asked for by the header, so they need
    // refreshing by hand. Emitting headerDataChanged makes the table ask the model for its titles
    // again.
    texts().bind_custom(this, [this] {
        m_category->setItemText(0, pair_text("كل الأصناف", "All categories"));
        emit m_model->headerDataChanged(Qt::Horizontal, 0, ProductsModel::ColumnCount - 1);
    });

    load_rights({"products_add", "products_edit", "products_delete"}, [this] { show_rights(); });
    // Appending to a box that already has a current entry leaves the selection alone, so filling
    // the list does not trigger another product read. The ids are stored as qlonglong, which
    // apply_filter() reads back with toLongLong().
    run_calls({{"get_all_categories", Json::array(), Json::object()}}, [this](const Json& results) {
        for (const Json& category : results[0])
            m_category->addItem(qs(category["name"].get<std::string>()),
                                QVariant::fromValue<qlonglong>(category["id"].get<int64_t>()));
    });
    apply_filter();
}

// Runs when the rights have been read. m_rights_known must be set before the postponed add request
// is replayed; otherwise show_add_dialog() would only postpone it again.
void ProductsView::show_rights() {
    m_rights_known = true;
    m_add->setVisible(may("products_add"));
    // The import is offered only to a user who may both add and edit products.
    m_web_import->setVisible(may("products_add") && may("products_edit"));
    m_edit->setVisible(may("products_edit"));
    m_deactivate->setVisible(may("products_delete"));
    if (m_add_wanted) {
        m_add_wanted = false;
        show_add_dialog();
    }
}

// The dialog gets a callback that reloads the list, and it deletes itself on close, so nothing
// here keeps a pointer to it.
void ProductsView::open_web_store_import() {
    auto* dialog = new WebStoreImportDialog(context().db, context().actor(), current_branch_id(context()),
                                            [this] { m_model->reload(); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Builds the whole filter afresh from the widgets and the current branch, so the order in which
// the controls were changed does not matter. The model then drops its rows and starts from the
// first page.
void ProductsView::apply_filter() {
    ProductFilter filter;
    filter.search = utf8(m_search->text().trimmed());
    if (m_category->currentData().isValid()) filter.category_id = m_category->currentData().toLongLong();
    filter.low_stock_only = m_low_stock->isChecked();
    filter.branch_id = current_branch_id(context());
    m_model->set_filter(std::move(filter));
}

// Reads again from the first page with the filter last applied, so the search and category survive
// leaving the screen.
void ProductsView::on_reopen() { m_model->reload(); }

// Returns true when the request is accepted, which includes the case where the rights are still
// unknown: it is remembered and show_rights() carries it out. False means the user may not add
// products.
bool ProductsView::show_add_dialog() {
    if (!m_rights_known) {
        m_add_wanted = true;
        return true;
    }
    if (!may("products_add")) return false;
    open_product_dialog(nullptr);
    return true;
}

// The right is checked here and not only through the button's visibility, because a double click
// on the table also leads here.
void ProductsView::edit_row(int row) {
    if (!may("products_edit") || row < 0 || row >= m_model->rowCount()) return;
    open_product_dialog(m_model->product_id_at(row));
}

// A null id opens an empty dialog for adding; any other id first reads the product and its parts.
// The dialog is created only when the reads have answered, so it opens already filled.
void ProductsView::open_product_dialog(const Json& product_id) {
    if (m_dialog) return;
    std::vector<StoreCall> calls = {
        {"get_all_categories", Json::array(), Json::object()},
        {"get_all_products", Json::array(), {{"only_raw_material", true}, {"limit", 500}}}};
    const bool editing = !product_id.is_null();
    if (editing) {
        // The answers are picked by position below: 0 and 1 are the categories and raw materials,
        // 2 to 6 follow this list of names, and 7 is the batches. A call added or moved here
        // shifts those indexes.
        for (const char* name : {"get_product_by_id", "get_product_units", "get_product_variants",
                                 "get_product_modifiers", "get_product_components"})
            calls.push_back({name, Json::array({product_id}), Json::object()});
        calls.push_back({"get_product_batches", Json::array(), {{"product_id", product_id}, {"include_expired", true}}});
    }
    run_calls(std::move(calls), [this, editing](const Json& results) {
        // Checked a second time because two quick double clicks can both pass the first check
        // while no dialog exists yet; the answer that comes second is then ignored.
        if (m_dialog) return;
        ProductDialogData data;
        data.categories = results[0];
        data.raw_materials = results[1];
        if (editing) {
            data.product = results[2];
            data.units = results[3];
            data.variants = results[4];
            data.modifiers = results[5];
            data.components = results[6];
            data.batches = results[7];
        }
        // The presence of product_id in the form decides between update and create. On success the
        // dialog is told first and the list is reloaded after it; on failure the message goes back
        // to the dialog and the list stays as it is.
        auto saver = [this](const Json& form, std::function<void(bool, const QString&)> finished) {
            const bool update = form.contains("product_id");
            run_calls({{update ? "update_product_form" : "create_product_form", Json::array(), form}},
                      [this, finished](const Json&) {
                          show_snack(this, pair_text("✅ تم حفظ المنتج", "✅ Product saved"), SnackKind::Success);
                          finished(true, {});
                          m_model->reload();
                      },
                      [finished](const QString& message) { finished(false, message); });
        };
        // m_dialog is a QPointer, so it becomes null when the closed dialog is deleted, and that
        // is what lets the next one open.
        m_dialog = new ProductDialog(data, saver, this);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        m_dialog->open();
    });
}

void ProductsView::deactivate_selected() {
    if (!may("products_delete") || !m_table->currentIndex().isValid()) return;
    const int row = m_table->currentIndex().row();
    // The id and name are taken before the question is asked. The rows may be reloaded or the
    // selection moved while it is open, and the confirmed action must still hit the product named
    // in it.
    int64_t id = m_model->product_id_at(row);
    QString name = qs(m_model->row_at(row).value("name", ""));
    ask_to_confirm(this,
                   pair_text("إيقاف المنتج «%1»؟ يختفي من نقطة البيع والقوائم ويبقى في الفواتير السابقة.",
                             "Deactivate “%1”? It leaves the till and the lists and stays on past invoices.")
                       .arg(name),
                   [this, id] {
                       run_calls({{"deactivate_product", Json::array({id}), Json::object()}}, [this](const Json&) {
                           show_snack(this, pair_text("تم حذف المنتج", "Product deleted"), SnackKind::Success);
                           m_model->reload();
                       });
                   });
}

// A weighed product's label carries the scale barcode of a weight typed in the dialog.
void ProductsView::print_weight_label_for_selected() {
    if (!m_table->currentIndex().isValid()) {
        show_snack(this, pair_text("اختر منتجاً أولاً", "Choose a product first"), SnackKind::Warning);
        return;
    }
    // The product is read again from the store instead of using the listed row, so the weighted
    // flag and the label's data are current.
    int64_t id = m_model->product_id_at(m_table->currentIndex().row());
    run_calls({{"get_product_by_id", Json::array({id}), Json::object()}}, [this](const Json& results) {
        const Json& product = results[0];
        // The object check comes first, so an answer that holds no product is turned away before
        // its flag is looked at.
        if (!product.is_object() || !flag_of(product, "is_weighted")) {
            show_snack(this,
                       pair_text("باركود الوزن لمنتج يباع بالوزن فقط", "Weight barcodes are for products sold by weight"),
                       SnackKind::Warning);
            return;
        }
        pos::open_weight_label_dialog(this, product)->show();
    });
}

// One A4 sheet of shelf labels (three columns of eight) for the selected product's barcode.
void ProductsView::print_barcode_sheet_for_selected() {
    if (!m_table->currentIndex().isValid()) {
        show_snack(this, pair_text("اختر منتجاً أولاً", "Choose a product first"), SnackKind::Warning);
        return;
    }
    // The label is built from the listed row without another read. The reference is used up within
    // this call, before a reload could replace the rows.
    const Json& row = m_model->row_at(m_table->currentIndex().row());
    devices::ShelfLabel label;
    label.name = commerce::as_text(row.value("name", Json("")));
    label.barcode = trim_text(commerce::as_text(row.value("barcode", Json(nullptr))));
    label.price = commerce::row_number(row, "sell_price");
    label.currency = context().currency;
    // The barcode was trimmed above, so one made only of spaces is refused here as well.
    if (label.barcode.empty()) {
        show_snack(this, pair_text("لا يوجد باركود لهذا المنتج", "This product has no barcode"), SnackKind::Warning);
        return;
    }
    // Writing the sheet can throw, and an exception must not leave a slot into Qt's event loop, so
    // it becomes a message. With an empty label_opener no sheet is written at all, because the
    // writing happens in the argument of the call.
    try {
        if (label_opener) label_opener(devices::write_barcode_sheet(label, 24));
    } catch (const std::exception& error) {
        show_snack(this, key_text("error") + ": " + qs(error.what()), SnackKind::Failure);
    }
}

Screen* make_products_view(const ScreenArgs& args) { return new ProductsView(args); }

}  // namespace orvessa::ui
