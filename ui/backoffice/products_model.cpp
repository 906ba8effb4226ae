// Keyed pages: each read starts after the last row held, so deep pages cost what the first one does.
#include "ui/backoffice/products_model.hpp"

#include <QBrush>
#include <QLocale>

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

double number(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

QString text(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    if (found->is_string()) return qs(found->get<std::string>());
    return qs(found->dump());
}

QString amount(double value) { return QLocale(QLocale::English).toString(value, 'f', 2); }
QString quantity(double value) { return QLocale(QLocale::English).toString(value, 'g', 12); }

}  // namespace

ProductsModel::ProductsModel(PageFetcher fetcher, QObject* parent, int page_size)
    : PagedRowsModel(std::move(fetcher), page_size, parent) {}

void ProductsModel::set_filter(ProductFilter filter) {
    restart([this, &filter] { m_filter = std::move(filter); });
}

Json ProductsModel::next_page_request() const {
    Json kwargs = {{"search_text", m_filter.search},
                   {"category_id", m_filter.category_id},
                   {"low_stock_only", m_filter.low_stock_only},
                   {"branch_id", m_filter.branch_id},
                   {"limit", page_size()}};
    if (!rows().empty()) {
        kwargs["after_name"] = rows().back()["name"];
        kwargs["after_id"] = rows().back()["id"];
    }
    return kwargs;
}

int ProductsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ProductsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = row_at(index.row());
    const bool low = number(row, "stock_qty") <= number(row, "min_stock_qty") && number(row, "is_service") == 0;
    if (role == Qt::ForegroundRole && index.column() == Stock && low) return QBrush(theme_colours().danger);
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
