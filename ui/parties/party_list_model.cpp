// Pages by offset under the store's newest-first order; the totals come with the first page only.
#include "ui/parties/party_list_model.hpp"

#include <QBrush>
#include <QLocale>
#include <cmath>

#include "devices/export/formatting.hpp"
#include "ui/shell/theme.hpp"
#include "ui/shell/ui_text.hpp"

namespace orvessa::ui {
namespace {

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

QString balance_text(double balance) {
    QString shown = qs(devices::format_currency(std::fabs(balance)));
    return balance < -0.005 ? shown + "-" : shown;
}

PartyListModel::PartyListModel(Kind kind, PageFetcher fetcher, QObject* parent, int page_size)
    : QAbstractTableModel(parent), m_kind(kind), m_fetcher(std::move(fetcher)), m_page_size(page_size) {}

const char* PartyListModel::operation() const {
    return m_kind == Kind::Customers ? "get_customers_for_list" : "get_suppliers_for_list";
}

void PartyListModel::set_search(std::string search) {
    beginResetModel();
    m_search = std::move(search);
    m_rows.clear();
    m_totals = Json::object();
    m_more = false;
    m_pages = 0;
    m_loading = false;
    ++m_generation;
    endResetModel();
    read_page();
}

int64_t PartyListModel::id_at(int row) const {
    const Json& id = row_at(row)["id"];
    return id.is_number() ? id.get<int64_t>() : 0;
}

void PartyListModel::read_page() {
    if (m_loading) return;
    m_loading = true;
    Json kwargs = {{"search_text", m_search},
                   {"limit", m_page_size},
                   {"offset", static_cast<int64_t>(m_rows.size())},
                   {"with_totals", m_pages == 0}};
    const unsigned generation = m_generation;
    m_fetcher(kwargs, [this, generation](const Json& page) {
        if (generation != m_generation) return;
        m_loading = false;
        const Json& rows = page.contains("rows") ? page["rows"] : Json::array();
        if (!rows.empty()) {
            int first = static_cast<int>(m_rows.size());
            beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
            for (const Json& row : rows) m_rows.push_back(row);
            endInsertRows();
        }
        if (m_pages == 0) {
            m_totals = page;
            m_totals.erase("rows");
        }
        m_more = static_cast<int>(rows.size()) == m_page_size;
        ++m_pages;
        emit page_arrived();
    });
}

int PartyListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PartyListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_kind == Kind::Customers ? ColumnCount : 3;
}

// Suppliers show name, phone and balance only.
PartyListModel::Column PartyListModel::column_at(int section) const {
    if (m_kind == Kind::Suppliers && section == 2) return Balance;
    return static_cast<Column>(section);
}

QVariant PartyListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = m_rows[static_cast<size_t>(index.row())];
    const double balance = number(row, "balance");
    const Column column = column_at(index.column());
    if (role == Qt::ForegroundRole && column == Balance) {
        // A customer who owes is red; for a supplier the owing side is ours, so the colours swap.
        bool owing = m_kind == Kind::Customers ? balance > 0.005 : balance < -0.005;
        bool owed = m_kind == Kind::Customers ? balance < -0.005 : balance > 0.005;
        if (owing) return QBrush(theme_colours().danger);
        if (owed) return QBrush(theme_colours().success);
        return {};
    }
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

bool PartyListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more && !m_loading; }

void PartyListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) read_page();
}

}  // namespace orvessa::ui
