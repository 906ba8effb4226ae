// A table model that holds pages of store rows, never the whole table: the first page is read when the
// request changes, the next one when the view scrolls to the end; a page read for an older request is dropped.
#pragma once
#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

namespace orvessa::ui {

class PagedRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Reads one page (the store operation's keyword arguments) and hands it back on the UI thread.
    using PageFetcher = std::function<void(const Json& kwargs, std::function<void(const Json& page)> done)>;

    PagedRowsModel(PageFetcher fetcher, int page_size, QObject* parent);

    const Json& row_at(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    int64_t id_at(int row) const;  // the row's `id` (0 when none)
    bool loading() const { return m_loading; }
    bool has_more() const { return m_more; }
    int pages_read() const { return m_pages; }

    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void page_arrived();

protected:
    // Drops the rows (after `change` has set the new request) and reads the first page again.
    void restart(const std::function<void()>& change = {});
    // The keyword arguments of the next page, given the rows held.
    virtual Json next_page_request() const = 0;
    // Whether a page is followed by another one; by default when the store says so.
    virtual bool more_after(const Json& page, size_t rows_in_page) const;
    // Called with each page as it arrives, before its rows are added.
    virtual void page_read(const Json&) {}
    int page_size() const { return m_page_size; }
    const std::vector<Json>& rows() const { return m_rows; }

private:
    void read_page();

    PageFetcher m_fetcher;
    int m_page_size;
    std::vector<Json> m_rows;
    bool m_more = false;
    bool m_loading = false;
    int m_pages = 0;
    unsigned m_generation = 0;
};

}  // namespace orvessa::ui
