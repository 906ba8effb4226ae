/*
 * Supplies a table view with customers or suppliers, read page by page through PagedRowsModel.
 * next_page_request describes the next page from the rows already held, more_after judges from a
 * page's size whether to go on, and page_read keeps the first page's totals. The kind selects the
 * store operation, the columns, the titles and which sign of a balance counts as owing.
 */
#include "ui/parties/party_list_model.hpp"

#include <QBrush>
#include <QLocale>
#include <cmath>

#include "devices/export/formatting.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// A missing or non-numeric value counts as 0, so such a balance gets no colour and no minus sign.
double number(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

QString text(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || !found->is_string()) return {};
    return qs(found->get<std::string>());
}

}  // namespace

// A balance of -12.5 is formatted as 12.5 with the minus behind it. One of -0.004 gets no minus,
// so a rounding remainder does not look like a debt.
QString balance_text(double balance) {
    QString shown = qs(devices::format_currency(std::fabs(balance)));
    return balance < -0.005 ? shown + "-" : shown;
}

PartyListModel::PartyListModel(Kind kind, PageFetcher fetcher, QObject* parent, int page_size)
    : PagedRowsModel(std::move(fetcher), page_size, parent), m_kind(kind) {}

const char* PartyListModel::operation() const {
    return m_kind == Kind::Customers ? "get_customers_for_list" : "get_suppliers_for_list";
}

void PartyListModel::set_search(std::string search) {
    // The totals belong to the earlier search and are emptied with it; until a new first page is
    // read, totals() is an empty object.
    restart([this, &search] {
        m_search = std::move(search);
        m_totals = Json::object();
    });
}

Json PartyListModel::next_page_request() const {
    // The offset is the number of rows held: with 200 rows loaded, the next page starts at row
    // 200.
    return {{"search_text", m_search},
            {"limit", page_size()},
            {"offset", static_cast<int64_t>(rows().size())},
            {"with_totals", rows().empty()}};
}

bool PartyListModel::more_after(const Json&, size_t rows_in_page) const {
    // A full page means there may be more. With 200 matches and pages of 100, a third request
    // brings 0 rows and ends the reading.
    return static_cast<int>(rows_in_page) == page_size();
}

void PartyListModel::page_read(const Json& page) {
    // Empty rows mark the first page, so this has to run before that page's rows are added. Later
    // pages are requested without totals and must not replace the ones kept.
    if (!rows().empty()) return;
    m_totals = page;
    m_totals.erase("rows");
}

int PartyListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_kind == Kind::Customers ? ColumnCount : 3;
}

// Suppliers show name, phone and balance only.
PartyListModel::Column PartyListModel::column_at(int section) const {
    // Section 2 would be Currency by the enum's own numbering, so it is mapped before a title,
    // colour or text is chosen.
    if (m_kind == Kind::Suppliers && section == 2) return Balance;
    return static_cast<Column>(section);
}

QVariant PartyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = row_at(index.row());
    const double balance = number(row, "balance");
    const Column column = column_at(index.column());
    // A balance of 40 is shown in the danger colour for a customer and the success colour for a
    // supplier, and -40 the other way round. Within 0.005 of zero neither applies.
    if (role == Qt::ForegroundRole && column == Balance) {
        // A customer who owes is red; for a supplier the owing side is ours, so the colours swap.
        bool owing = m_kind == Kind::Customers ? balance > 0.005 : balance < -0.005;
        bool owed = m_kind == Kind::Customers ? balance < -0.005 : balance > 0.005;
        if (owing) return QBrush(theme_colours().danger);
        if (owed) return QBrush(theme_colours().success);
        return {};
    }
    // Relies on the enum order: Balance and Points, the numeric columns, come last.
    if (role == Qt::TextAlignmentRole && column >= Balance) return int(Qt::AlignVCenter | Qt::AlignTrailing);
    if (role != Qt::DisplayRole) return {};
    switch (column) {
        case Name: return text(row, "name");
        case Phone: {
            QString phone = text(row, "phone").trimmed();
            return phone.isEmpty() ? QString("-") : phone;
        }
        case Currency: {
            QString currency = text(row, "preferred_currency");
            return currency.isEmpty() ? QString("ILS") : currency;
        }
        case Balance: return balance_text(balance);
        case Points: return QLocale(QLocale::English).toString(number(row, "loyalty_points"), 'f', 2);
        default: return {};
    }
}

QVariant PartyListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    switch (column_at(section)) {
        case Name: return m_kind == Kind::Customers ? pair_text("اسم العميل", "Customer") : pair_text("اسم المورد", "Supplier");
        case Phone: return pair_text("رقم الهاتف", "Phone");
        case Currency: return pair_text("العملة المفضلة", "Preferred currency");
        case Balance: return pair_text("الرصيد الحالي", "Balance");
        case Points: return pair_text("نقاط الولاء", "Loyalty points");
        default: return {};
    }
}

}  // namespace orvessa::ui
