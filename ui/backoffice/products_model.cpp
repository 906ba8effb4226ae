// Keyed pages: each read starts after the last row held, so deep pages cost what the first one does.
#include "ui/backoffice/products_model.hpp"

#include <QBrush>
#include <QLocale>

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// A missing, null or non-numeric value reads as 0.0, so a row lacking a field still paints and
// compares. A number held as the string "12" gives 0 as well.
double number(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Missing and null give an empty string. Values that are not strings are written as JSON, so a
// barcode held as the number 123 shows as 123.
QString text(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    if (found->is_string()) return qs(found->get<std::string>());
    return qs(found->dump());
}

QString amount(double value) { return QLocale(QLocale::English).toString(value, 'f', 2); }
// Twelve significant digits without padding: 3 shows as 3 and 2.5 as 2.5, while the binary tail of
// a sum like 0.1 + 0.2 is rounded away to 0.3.
QString quantity(double value) { return QLocale(QLocale::English).toString(value, 'g', 12); }

}  // namespace

ProductsModel::ProductsModel(PageFetcher fetcher, QObject* parent, int page_size)
    : QAbstractTableModel(parent), m_fetcher(std::move(fetcher)), m_page_size(page_size) {}

// The rows and paging state are cleared inside the model reset, and the first page is asked for
// only after it ends, because read_page() announces its rows with beginInsertRows, which must not
// run within a reset.
void ProductsModel::set_filter(ProductFilter filter) {
    beginResetModel();
    m_filter = std::move(filter);
    m_rows.clear();
    m_more = false;
    m_pages = 0;
    // Releases the lock of a read still under way; otherwise read_page() below would return at
    // once and the new filter would never be fetched.
    m_loading = false;
    ++m_generation;
    endResetModel();
    read_page();
}

// An id that is not a number gives 0.
int64_t ProductsModel::product_id_at(int row) const {
    const Json& id = row_at(row)["id"];
    return id.is_number() ? id.get<int64_t>() : 0;
}

void ProductsModel::read_page() {
    if (m_loading) return;
    m_loading = true;
    Json kwargs = {{"search_text", m_filter.search},
                   {"category_id", m_filter.category_id},
                   {"low_stock_only", m_filter.low_stock_only},
                   {"branch_id", m_filter.branch_id},
                   {"limit", m_page_size}};
    // The id goes with the name because two products may share a name, and the name alone would
    // not say which of them was the last one held.
    if (!m_rows.empty()) {
        kwargs["after_name"] = m_rows.back()["name"];
        kwargs["after_id"] = m_rows.back()["id"];
    }
    // The answer may arrive after the filter has changed. If 4 is captured here and set_filter()
    // has since moved the counter to 5, the late page is dropped before it touches the rows or
    // m_loading, which by then belongs to the newer read.
    const unsigned generation = m_generation;
    m_fetcher(kwargs, [this, generation](const Json& page) {
        if (generation != m_generation) return;
        m_loading = false;
        const Json& rows = page.contains("rows") ? page["rows"] : Json::array();
        if (!rows.empty()) {
            int first = static_cast<int>(m_rows.size());
            // The last index is inclusive: with 100 rows held and 100 arriving, the range is 100
            // to 199. An empty page is kept out above because its range would end before it
            // starts.
            beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
            for (const Json& row : rows) m_rows.push_back(row);
            endInsertRows();
        }
        m_more = page.value("more", false);
        ++m_pages;
        emit page_arrived();
    });
}

int ProductsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ProductsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ProductsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = m_rows[static_cast<size_t>(index.row())];
    // The limit itself counts as low: 5 in stock against a minimum of 5 qualifies. Services are
    // left out.
    const bool low = number(row, "stock_qty") <= number(row, "min_stock_qty") && number(row, "is_service") == 0;
    if (role == Qt::ForegroundRole && index.column() == Stock && low) return QBrush(theme_colours().danger);
    // Relies on the enum order: the columns from Price to Stock are the numeric ones, so a text
    // column placed between them would be aligned as a number.
    if (role == Qt::TextAlignmentRole && index.column() >= Price && index.column() <= Stock)
        return int(Qt::AlignVCenter | Qt::AlignTrailing);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case Name: return text(row, "name");
        case Barcode: return text(row, "barcode");
        case Category: return text(row, "category_name");
        case Price: return amount(number(row, "sell_price"));
        case Wholesale: return amount(number(row, "wholesale_price"));
        case Special: return amount(number(row, "distributor_price"));
        case Cost: return amount(number(row, "cost_price"));
        case Stock: return quantity(number(row, row.contains("branch_stock_qty") ? "branch_stock_qty" : "stock_qty"));
        case Unit: return text(row, "unit");
        default: return {};
    }
}

QString ProductsModel::column_title(int column) {
    switch (column) {
        case Name: return pair_text("الاسم", "Name");
        case Barcode: return pair_text("الباركود", "Barcode");
        case Category: return pair_text("الصنف", "Category");
        case Price: return pair_text("سعر البيع", "Price");
        case Wholesale: return pair_text("سعر الجملة", "Wholesale");
        case Special: return pair_text("السعر الخاص", "Special price");
        case Cost: return pair_text("التكلفة", "Cost");
        case Stock: return pair_text("مخزون الفرع", "Branch stock");
        case Unit: return pair_text("الوحدة", "Unit");
        default: return {};
    }
}

QVariant ProductsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return column_title(section);
    return section + 1;
}

// Refusing while a read is under way keeps a scrolling view from asking for the same page twice.
bool ProductsModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more && !m_loading; }

void ProductsModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) read_page();
}

// Covers only the rows loaded so far, not the pages still to come. Values are the displayed texts,
// so a price of 1234.5 goes out as 1,234.50. The titles are the keys, in the current language, and
// two columns with the same title would overwrite each other.
Json ProductsModel::rows_for_export() const {
    Json rows = Json::array();
    for (int r = 0; r < rowCount(); ++r) {
        Json row = Json::object();
        for (int c = 0; c < ColumnCount; ++c)
            row[utf8(column_title(c))] = utf8(data(index(r, c), Qt::DisplayRole).toString());
        rows.push_back(row);
    }
    return rows;
}

}  // namespace orvessa::ui
