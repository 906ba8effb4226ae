/*
 * Builds one dialog for both customers and suppliers and turns what was entered into a JSON object
 * of columns. The constructor fills the inputs from a stored row, or leaves them blank when the
 * row is not an object, and adds currency and credit limit only for a customer. Save and Cancel
 * just accept or reject the dialog and nothing is stored here, so the caller reads fields() after
 * acceptance, while the dialog still exists.
 */
#include "ui/parties/party_form_dialog.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Gives empty text for a row that is not an object, which is how a new party gets blank inputs
// from the same constructor code.
QString text_of(const Json& row, const char* key) {
    if (!row.is_object()) return {};
    auto found = row.find(key);
    return found != row.end() && found->is_string() ? qs(found->get<std::string>()) : QString();
}

}  // namespace

PartyFormDialog::PartyFormDialog(bool customer, const Json& row, const Json& currencies, QWidget* parent)
    : QDialog(parent), m_customer(customer) {
    setObjectName("party_form");
    const bool editing = row.is_object();
    setWindowTitle(customer ? (editing ? pair_text("تعديل بيانات العميل", "Edit customer")
                                       : pair_text("إضافة عميل جديد", "New customer"))
                            : (editing ? pair_text("تعديل بيانات المورد", "Edit supplier")
                                       : pair_text("إضافة مورد جديد", "New supplier")));
    auto* form = new QFormLayout(this);
    m_name = new QLineEdit(text_of(row, "name"), this);
    m_name->setObjectName("party_name");
    m_phone = new QLineEdit(text_of(row, "phone"), this);
    m_phone->setObjectName("party_phone");
    m_address = new QLineEdit(text_of(row, "address"), this);
    m_address->setObjectName("party_address");
    form->addRow(customer ? pair_text("اسم العميل", "Customer name") : pair_text("اسم المورد", "Supplier name"), m_name);
    form->addRow(pair_text("رقم الهاتف", "Phone"), m_phone);
    form->addRow(pair_text("العنوان", "Address"), m_address);
    if (customer) {
        m_currency = new QComboBox(this);
        m_currency->setObjectName("party_currency");
        QString preferred = text_of(row, "preferred_currency");
        for (const Json& currency : currencies) {
            QString code = text_of(currency, "code");
            // The label shows symbol and code, while the code alone is kept as item data for
            // findData and fields().
            m_currency->addItem(text_of(currency, "symbol") + " " + code, code);
        }
        // Without a stored preference the box starts on ILS. If the code is not listed, findData
        // gives -1 and the box stays on its first entry.
        int found = m_currency->findData(preferred.isEmpty() ? QString("ILS") : preferred);
        if (found >= 0) m_currency->setCurrentIndex(found);
        m_credit_limit = new QDoubleSpinBox(this);
        m_credit_limit->setObjectName("party_credit_limit");
        // The range has to be set before the value: with the spin box's default maximum of 99.99,
        // a stored limit of 500 would be cut down to that.
        m_credit_limit->setRange(0, 1e9);
        m_credit_limit->setDecimals(2);
        if (editing && row.contains("credit_limit") && row["credit_limit"].is_number())
            m_credit_limit->setValue(row["credit_limit"].get<double>());
        form->addRow(pair_text("العملة المفضلة", "Preferred currency"), m_currency);
        form->addRow(pair_text("حد الائتمان", "Credit limit"), m_credit_limit);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton(pair_text("حفظ", "Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName("party_save");
    set_variant(save, "primary");
    buttons->addButton(pair_text("إلغاء", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    m_name->setFocus();
}

Json PartyFormDialog::fields() const {
    Json fields = {{"name", utf8(m_name->text().trimmed())},
                   {"phone", utf8(m_phone->text().trimmed())},
                   {"address", utf8(m_address->text().trimmed())}};
    // The two widgets are null for a supplier, so they are read only behind this check, and a
    // supplier's object lacks both keys.
    if (m_customer) {
        fields["preferred_currency"] = utf8(m_currency->currentData().toString());
        fields["credit_limit"] = m_credit_limit->value();
    }
    return fields;
}

}  // namespace orvessa::ui
