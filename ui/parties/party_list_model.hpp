// Customers or suppliers as a paged table model: pages by offset in the store's newest-first order, the
// list's count and totals read with the first page only.
#pragma once
#include <string>

#include "store/core/json.hpp"
#include "ui/backoffice/paged_rows_model.hpp"

namespace orvessa::ui {

class PartyListModel : public PagedRowsModel {
    Q_OBJECT
public:
    enum class Kind { Customers, Suppliers };
    enum Column { Name, Phone, Currency, Balance, Points, ColumnCount };

    PartyListModel(Kind kind, PageFetcher fetcher, QObject* parent = nullptr, int page_size = 100);

    void set_search(std::string search);  // drops the rows and reads the first page again
    void reload() { set_search(m_search); }
    // The list's totals from the first page: total_count and total_debt (customers) or total_dues (suppliers).
    const Json& totals() const { return m_totals; }
    // The store's list operation for this kind.
    const char* operation() const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    Json next_page_request() const override;
    bool more_after(const Json& page, size_t rows_in_page) const override;
    void page_read(const Json& page) override;

private:
    Column column_at(int section) const;

    Kind m_kind;
    std::string m_search;
    Json m_totals = Json::object();
};

// The absolute balance through the money format, followed by "-" when it is negative.
QString balance_text(double balance);

}  // namespace orvessa::ui
