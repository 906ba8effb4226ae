/*
 * Lets the user create or edit a promotion: its name, discount type and value, date range, and the
 * products it covers. The constructor builds the form and, for an existing promotion, fills it;
 * products are then added by code through a store lookup. The list widget itself holds the chosen
 * product ids, and form() reads them back from there. save() sends the result through the owning
 * screen and emits saved before closing. Store answers arrive later, so their callbacks first
 * check that the dialog still exists.
 */
#include "ui/backoffice/promotion_dialog.hpp"
#include "ui/common/backoffice_style.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// One format serves the date boxes, the parsing of stored dates and the values sent by form(), so
// changing it for display would change what the store receives too.
constexpr const char* kDateFormat = "yyyy-MM-dd";

QDateEdit* date_box(QWidget* parent, const char* name, const QDate& date) {
    auto* box = new QDateEdit(date, parent);
    box->setObjectName(name);
    box->setDisplayFormat(kDateFormat);
    box->setCalendarPopup(true);
    return box;
}

}  // namespace

// The screen is both the parent widget and the one that runs the store calls. A null promotion
// means a new one; the products argument is then ignored.
PromotionDialog::PromotionDialog(BackofficeScreen* screen, const Json& promotion, const Json& products)
    : QDialog(screen), m_screen(screen), m_promotion(promotion) {
    setObjectName("promotion_dialog");
    setWindowTitle(promotion.is_null() ? pair_text("عرض جديد", "New promotion") : pair_text("تعديل العرض", "Edit promotion"));
    setMinimumWidth(520);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName("promotion_name");
    m_type = new QComboBox(this);
    m_type->setObjectName("promotion_type");
    // The second argument is the code sent to the store and matched again when editing; the first
    // is only the visible text. Percentage comes first, so it is the default.
    m_type->addItem(pair_text("نسبة مئوية", "Percentage"), "percentage");
    m_type->addItem(pair_text("مبلغ ثابت", "Fixed amount"), "fixed");
    m_type->addItem(pair_text("عرض منتجين مجمع", "Two-product bundle"), "bundle_2");
    m_value = new QDoubleSpinBox(this);
    m_value->setObjectName("promotion_value");
    m_value->setRange(-1e9, 1e9);  // the store, not the box, says what is allowed
    m_value->setDecimals(2);
    m_value->setLocale(QLocale(QLocale::English));
    const QDate today = QDate::currentDate();
    // A new promotion starts today and ends 30 days later, so one opened on the 1st of a 31-day
    // month proposes the 31st.
    m_start = date_box(this, "promotion_start", today);
    m_end = date_box(this, "promotion_end", today.addDays(30));
    m_all = new QCheckBox(pair_text("يطبق على كل المنتجات", "Applies to all products"), this);
    m_all->setObjectName("promotion_all");
    form->addRow(pair_text("اسم العرض", "Name"), m_name);
    form->addRow(pair_text("النوع", "Type"), m_type);
    form->addRow(pair_text("القيمة (النسبة، المبلغ، أو سعر الحزمة)", "Value (percent, amount, or bundle price)"), m_value);
    form->addRow(pair_text("من تاريخ", "From"), m_start);
    form->addRow(pair_text("إلى تاريخ", "To"), m_end);
    form->addRow(m_all);
    layout->addLayout(form);

    auto* code_row = new QHBoxLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName("promotion_product_code");
    m_code->setPlaceholderText(pair_text("باركود أو اسم المنتج ثم Enter", "Barcode or product name, then Enter"));
    auto* remove = new QPushButton(pair_text("إزالة المحدد", "Remove selected"), this);
    set_variant(remove, "plain");
    code_row->addWidget(m_code, 1);
    code_row->addWidget(remove);
    layout->addLayout(code_row);
    m_products = new QListWidget(this);
    m_products->setObjectName("promotion_products");
    layout->addWidget(m_products, 1);
    DialogFooter footer = add_dialog_footer(this, layout);
    m_error = footer.error;
    m_save = footer.save;

    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (!m_code->text().trimmed().isEmpty()) add_product_code(m_code->text().trimmed());
    });
    // Deleting a list item also takes it out of the list. With nothing selected, currentItem() is
    // null and the delete does nothing.
    connect(remove, &QPushButton::clicked, this, [this] { delete m_products->currentItem(); });
    // Ticking the box only disables the list and the code field. The products stay listed, so
    // unticking brings them back, and form() sends their ids either way.
    connect(m_all, &QCheckBox::toggled, this, [this](bool all) {
        m_products->setEnabled(!all);
        m_code->setEnabled(!all);
    });
    connect(m_save, &QPushButton::clicked, this, &PromotionDialog::save);

    // Filled after the connections are made, so ticking m_all here also disables the product list.
    if (!promotion.is_null()) {
        m_name->setText(value_text(promotion["name"]));
        // findData gives -1 for an unknown type; max turns that into 0, which selects the
        // percentage entry.
        m_type->setCurrentIndex(std::max(0, m_type->findData(value_text(promotion["discount_type"]))));
        m_value->setValue(promotion["discount_value"].is_number() ? promotion["discount_value"].get<double>() : 0);
        // Only the first ten characters are parsed, so a time after the date is cut off. A text
        // that is no date gives an invalid QDate, which the box ignores, keeping its default.
        m_start->setDate(QDate::fromString(value_text(promotion["start_date"]).left(10), kDateFormat));
        m_end->setDate(QDate::fromString(value_text(promotion["end_date"]).left(10), kDateFormat));
        m_all->setChecked(promotion["apply_to_all"] == 1);
        for (const Json& product : products) add_product(product);
    }
}

// A product already listed is skipped by id, so it is never sent twice even when reached once by
// barcode and once by name.
void PromotionDialog::add_product(const Json& product) {
    int64_t id = product["id"].get<int64_t>();
    for (int i = 0; i < m_products->count(); ++i)
        if (m_products->item(i)->data(Qt::UserRole).toLongLong() == id) return;
    // Passing the list to the constructor inserts the item and gives the list its ownership.
    auto* item = new QListWidgetItem(value_text(product["name"]) + "  —  " + value_text(product.value("sell_price", Json(nullptr)), 2),
                                     m_products);
    // The id kept here is what form() collects and what the duplicate check above compares; the
    // visible text is for the user only.
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
}

// Asks for an exact barcode and a one-row text search together, which saves a second round trip.
// The barcode match wins; the search row is used only when the barcode gives null.
void PromotionDialog::add_product_code(const QString& code) {
    std::string text = utf8(code);
    QPointer<PromotionDialog> self(this);
    m_screen->run_calls({{"get_product_by_barcode", Json::array({text}), Json::object()},
                         {"get_products_page", Json::array(), {{"search_text", text}, {"limit", 1}}}},
                        [self](const Json& results) {
                            if (!self) return;
                            Json product = results[0];
                            if (product.is_null() && !results[1]["rows"].empty()) product = results[1]["rows"][0];
                            if (product.is_null()) {
                                // The typed code stays in the field so it can be corrected; it is
                                // cleared only after a product was found.
                                self->m_error->setText(pair_text("المنتج غير موجود", "Product not found"));
                                return;
                            }
                            self->m_error->clear();
                            self->add_product(product);
                            self->m_code->clear();
                        });
}

// The ids come out in list order. The promotion's own id is not part of the form; save() adds it
// when editing.
Json PromotionDialog::form() const {
    Json ids = Json::array();
    for (int i = 0; i < m_products->count(); ++i) ids.push_back(m_products->item(i)->data(Qt::UserRole).toLongLong());
    return {{"name", utf8(m_name->text().trimmed())},
            {"discount_type", utf8(m_type->currentData().toString())},
            {"discount_value", m_value->value()},
            {"start_date", utf8(m_start->date().toString(kDateFormat))},
            {"end_date", utf8(m_end->date().toString(kDateFormat))},
            {"product_ids", ids},
            {"apply_to_all", m_all->isChecked()}};
}

// Only the name is checked here; other limits, such as the range of the value, are left to the
// store, whose message is shown in the dialog.
void PromotionDialog::save() {
    if (m_name->text().trimmed().isEmpty()) {
        m_error->setText(pair_text("اسم العرض مطلوب", "The promotion needs a name"));
        return;
    }
    Json kwargs = form();
    std::string operation = "add_promotion";
    if (!m_promotion.is_null()) {
        operation = "update_promotion";
        kwargs["promotion_id"] = m_promotion["id"];
    }
    // Disabled until the store answers, so a second click cannot send the promotion twice. A
    // failure enables it again; success closes the dialog.
    m_save->setEnabled(false);
    QPointer<PromotionDialog> self(this);
    m_screen->run_calls(
        {{operation, Json::array(), kwargs}},
        [self](const Json&) {
            if (!self) return;
            // Emitted before accept(), so listeners are told while the dialog is still open.
            emit self->saved();
            self->accept();
        },
        [self](const QString& message) {
            if (!self) return;
            self->m_save->setEnabled(true);
            self->m_error->setText(message);
        });
}

}  // namespace orvessa::ui
