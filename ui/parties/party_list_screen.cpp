/*
 * Carries the list screen that customers and suppliers share; the kind given at construction
 * decides titles, totals, rights and store operations. The model asks for its pages through
 * run_calls, and page_arrived then refreshes the header figures and the subclass's actions, as a
 * selection change does for the actions alone. Adding, editing and removing end in a store call
 * whose callback shows a snack and reloads the model, so the list is read again rather than
 * patched in place. Actions on an existing party start from selected() and do nothing without a
 * selection.
 */
#include "ui/parties/party_list_screen.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "ui/parties/party_form_dialog.hpp"
#include "ui/parties/statement_dialog.hpp"
#include "ui/common/confirm_question.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// Numbers and other non-string values come back as JSON text, so 7 reads as "7"; a missing key or
// null gives an empty string.
std::string party_text(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// Gives 0 for a missing or non-numeric value, which callers cannot tell from a stored zero.
double party_number(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

PartyListScreen::PartyListScreen(const ScreenArgs& args, const char* object_name, PartyListModel::Kind kind)
    : BackofficeScreen(args, object_name), m_kind(kind) {
    // fromLocalFile turns the plain path into a file URL, so that a character such as # in a file
    // name is not read as part of the URL's syntax.
    page_opener = [](const std::string& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path))); };
    const bool of_customers = customers();
    add_title(of_customers ? "العملاء" : "الموردين", of_customers ? "Customers" : "Suppliers");
    m_header = new QHBoxLayout();
    m_total = new QLabel(this);
    m_total->setObjectName("parties_total");
    set_variant(m_total, "figure");
    m_count = new QLabel(this);
    m_count->setObjectName("parties_count");
    m_header->addWidget(m_total);
    m_header->addSpacing(24);
    m_header->addWidget(m_count);
    m_header->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setObjectName("parties_search");
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(260);
    bind_pair(texts(), m_search, "placeholderText", "بحث بالاسم أو الهاتف", "Search by name or phone");
    m_header->addWidget(m_search);
    body()->addLayout(m_header);

    // The fetcher reads m_model when it is called, not when it is created, so no page may be
    // requested before this assignment is done. It takes results[0] because it sends a single
    // call, and passes the model's request on as keyword arguments.
    m_model = new PartyListModel(
        kind,
        [this](const Json& kwargs, std::function<void(const Json&)> done) {
            run_calls({{m_model->operation(), Json::array(), kwargs}},
                      [done = std::move(done)](const Json& results) { done(results[0]); });
        },
        this);
    m_table = new QTableView(this);
    m_table->setObjectName("parties_table");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    body()->addWidget(m_table, 1);
    m_actions = new QHBoxLayout();
    body()->addLayout(m_actions);

    // Typing alone asks the store for nothing: a search starts on Enter. Emptying the field, by
    // the clear button or by deleting the text, brings the full list back at once.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_model->set_search(utf8(m_search->text().trimmed())); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) m_model->set_search({});
    });
    connect(m_model, &PartyListModel::page_arrived, this, [this] {
        update_header();
        update_actions();
    });
    // setModel gives the table a new selection model, so this connection has to be made after it.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { update_actions(); });
    // The figures and column titles are put together with pair_text rather than bound to a widget
    // property, so this callback rebuilds the labels and has the view ask for its titles again.
    texts().bind_custom(this, [this] {
        update_header();
        emit m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
    });
}

// The reload keeps the search in force, and rereads the totals along with the first page.
void PartyListScreen::on_reopen() { m_model->reload(); }

// While the totals are an empty object, as before the first page arrives, both figures read as 0.
void PartyListScreen::update_header() {
    const Json& totals = m_model->totals();
    if (customers()) {
        m_total->setText(pair_text("إجمالي الديون: ", "Total debt: ") +
                         qs(devices::format_currency(party_number(totals, "total_debt"))));
        m_count->setText(pair_text("عدد العملاء: ", "Customers: ") +
                         QString::number(static_cast<qlonglong>(party_number(totals, "total_count"))));
    } else {
        m_total->setText(pair_text("إجمالي المستحق للموردين: ", "Owed to suppliers: ") +
                         qs(devices::format_currency(party_number(totals, "total_dues"))));
        m_count->setText(pair_text("عدد الموردين: ", "Suppliers: ") +
                         QString::number(static_cast<qlonglong>(party_number(totals, "total_count"))));
    }
}

// Sets the current index as well as the selection, so that keyboard movement continues from the
// same row.
void PartyListScreen::select_row(int row) {
    m_table->selectRow(row);
    m_table->setCurrentIndex(m_model->index(row, 0));
}

// The optional holds its own copy of the row, which stays usable after the model reloads.
std::optional<Json> PartyListScreen::selected() const {
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return m_model->row_at(rows.first().row());
}

Json PartyListScreen::user_id() const {
    return context().current_user ? Json(context().current_user->id) : Json(nullptr);
}

bool PartyListScreen::show_add_dialog() {
    // nullptr becomes a JSON null here, and a row that is not an object is what open_form takes as
    // a new party.
    open_form(nullptr);
    return true;
}

void PartyListScreen::edit() {
    if (std::optional<Json> party = selected()) open_form(*party);
}

// One form for both: a new party is added, a stored one (its row given) updated.
void PartyListScreen::open_form(const Json& row) {
    // The currencies are read first because the form fills its list while it is being built. The
    // row is captured by value, since both the answer and the acceptance come after this method
    // has returned.
    run_calls({{"get_all_currencies", Json::array(), {}}}, [this, row](const Json& results) {
        auto* dialog = new PartyFormDialog(customers(), row, results[0], this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this, [this, dialog, row] {
            const bool adding = !row.is_object();
            // An update passes the id as its positional argument and the form's columns as
            // keywords; an add has the keywords only. fields() is read here, while the dialog
            // still exists, and the next callback needs only `adding`.
            StoreCall call{customers() ? (adding ? "add_customer" : "update_customer")
                                       : (adding ? "add_supplier" : "update_supplier"),
                           adding ? Json::array() : Json::array({row["id"]}), dialog->fields()};
            run_calls({call}, [this, adding](const Json&) {
                QString text = adding ? (customers() ? pair_text("✅ تم إضافة العميل بنجاح", "✅ Customer added")
                                                     : pair_text("تم إضافة المورد بنجاح", "Supplier added"))
                                      : pair_text("✅ تم حفظ التعديلات", "✅ Changes saved");
                say(text, SnackKind::Success);
                m_model->reload();
            });
        });
        dialog->open();
    });
}

void PartyListScreen::deactivate() {
    std::optional<Json> party = selected();
    if (!party) return;
    // The right is checked before the question is asked; without it the user sees the failure text
    // and nothing is sent.
    const char* right = customers() ? "customers_manage" : "suppliers_manage";
    if (!may(right)) {
        say(customers() ? pair_text("⚠️ ليس لديك صلاحية حذف العملاء", "⚠️ You may not delete customers")
                        : pair_text("⚠️ ليس لديك صلاحية حذف الموردين", "⚠️ You may not delete suppliers"),
            SnackKind::Failure);
        return;
    }
    // The id is copied now, so the answer applies to the party named in the question even if the
    // selection has changed since.
    Json id = (*party)["id"];
    QString question = (customers() ? pair_text("هل تريد حذف العميل ", "Delete the customer ")
                                    : pair_text("هل تريد حذف المورد ", "Delete the supplier ")) +
                       qs(party_text(*party, "name")) + "?";
    ask_to_confirm(this, question, [this, id] {
        // The record stays (its documents and ledger refer to it); it only leaves the lists.
        run_calls({{customers() ? "update_customer" : "update_supplier", Json::array({id}), {{"is_active", 0}}}},
                  [this](const Json&) {
                      say(pair_text("✅ تم الحذف بنجاح", "✅ Deleted"), SnackKind::Success);
                      m_model->reload();
                  });
    });
}

void PartyListScreen::show_statement() {
    std::optional<Json> party = selected();
    if (!party) return;
    // The row's id must be a number, as get<int64_t> throws on a string or null. The opener is
    // handed over before the dialog is shown, and its data is loaded last.
    auto* dialog = new StatementDialog(this, customers(), (*party)["id"].get<int64_t>(), party_text(*party, "name"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->opener = page_opener;
    dialog->open();
    dialog->load();
}

void PartyListScreen::say(const QString& text, SnackKind kind) { show_snack(this, text, kind); }

}  // namespace orvessa::ui
