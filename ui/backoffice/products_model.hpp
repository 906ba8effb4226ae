// The catalog as a table model that holds pages, never the whole table: the first page is read when the filter
// changes, the next one when the view scrolls to the end, each read keyed on the last row (name, id) shown.
#pragma once
#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa::ui {

struct ProductFilter {
    std::string search;
    Json category_id;  // null: every category
    bool low_stock_only = false;
    int64_t branch_id = 1;
};

class ProductsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Barcode, Category, Price, Wholesale, Special, Cost, Stock, Unit, ColumnCount };
    // Reads one page (the store's get_products_page arguments) and hands it back on the UI thread.
    using PageFetcher = std::function<void(const Json& kwargs, std::function<void(const Json& page)> done)>;

    explicit ProductsModel(PageFetcher fetcher, QObject* parent = nullptr, int page_size = 100);

    void set_filter(ProductFilter filter);  // drops the rows and reads the first page again
    void reload() { set_filter(m_filter); }
    const ProductFilter& filter() const { return m_filter; }
    const Json& row_at(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    int64_t product_id_at(int row) const;
    bool loading() const { return m_loading; }
    bool has_more() const { return m_more; }
    int pages_read() const { return m_pages; }
    // The rows as the export engine takes them: maps of title -> value, in column order.
    Json rows_for_export() const;
    static QString column_title(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void page_arrived();

private:
    void read_page();

    PageFetcher m_fetcher;
    int m_page_size;
    ProductFilter m_filter;
    std::vector<Json> m_rows;
    bool m_more = false;
    bool m_loading = false;
    int m_pages = 0;
    unsigned m_generation = 0;  // a page read for an older filter is dropped
};

}  // namespace orvessa::ui
