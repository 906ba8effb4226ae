// The catalog as a paged table model: each page read keyed on the last row (name, id) held, so deep pages cost
// what the first one does.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"
#include "ui/backoffice/paged_rows_model.hpp"

namespace orvessa::ui {

struct ProductFilter {
    std::string search;
    Json category_id;  // null: every category
    bool low_stock_only = false;
    int64_t branch_id = 1;
};

class ProductsModel : public PagedRowsModel {
    Q_OBJECT
public:
    enum Column { Name, Barcode, Category, Price, Wholesale, Special, Cost, Stock, Unit, ColumnCount };

    // `fetcher` reads one page with the store's get_products_page arguments.
    explicit ProductsModel(PageFetcher fetcher, QObject* parent = nullptr, int page_size = 100);

    void set_filter(ProductFilter filter);  // drops the rows and reads the first page again
    void reload() { set_filter(m_filter); }
    const ProductFilter& filter() const { return m_filter; }
    int64_t product_id_at(int row) const { return id_at(row); }
    // The rows as the export engine takes them: maps of title -> value, in column order.
    Json rows_for_export() const;
    static QString column_title(int column);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    Json next_page_request() const override;

private:
    ProductFilter m_filter;
};

}  // namespace orvessa::ui
