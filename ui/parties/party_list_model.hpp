// Customers or suppliers as a table model that holds pages, never the whole list: the first page (with the
// list's totals) is read when the search changes, the next one when the view scrolls to the end.
#pragma once
#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa::ui {

class PartyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Customers, Suppliers };
    enum Column { Name, Phone, Currency, Balance, Points, ColumnCount };
    // Reads one page (the store's list operation's keyword arguments) and hands it back on the UI thread.
    using PageFetcher = std::function<void(const Json& kwargs, std::function<void(const Json& page)> done)>;

    PartyListModel(Kind kind, PageFetcher fetcher, QObject* parent = nullptr, int page_size = 100);

    void set_search(std::string search);  // drops the rows and reads the first page again
    void reload() { set_search(m_search); }
    const Json& row_at(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    int64_t id_at(int row) const;
    bool loading() const { return m_loading; }
    int pages_read() const { return m_pages; }
    // The list's totals from the first page: total_count and total_debt (customers) or total_dues (suppliers).
    const Json& totals() const { return m_totals; }
    // The store's list operation for this kind.
    const char* operation() const;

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
    Column column_at(int section) const;

    Kind m_kind;
    PageFetcher m_fetcher;
    int m_page_size;
    std::string m_search;
    std::vector<Json> m_rows;
    Json m_totals = Json::object();
    bool m_more = false;
    bool m_loading = false;
    int m_pages = 0;
    unsigned m_generation = 0;  // a page read for an older search is dropped
};

// The absolute balance through the money format, followed by "-" when it is negative.
QString balance_text(double balance);

}  // namespace orvessa::ui
