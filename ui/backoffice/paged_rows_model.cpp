/*
 * Appends rows to a table model page by page as answers come back from the fetcher. restart()
 * empties the model and asks for the first page, while fetchMore() asks for the next, and both go
 * through read_page(), which lets one request run at a time. The generation counter ties each
 * answer to the request state it was made for.
 */
#include "ui/backoffice/paged_rows_model.hpp"

namespace orvessa::ui {

PagedRowsModel::PagedRowsModel(PageFetcher fetcher, int page_size, QObject* parent)
    : QAbstractTableModel(parent), m_fetcher(std::move(fetcher)), m_page_size(page_size) {}

void PagedRowsModel::restart(const std::function<void()>& change) {
    beginResetModel();
    if (change) change();
    m_rows.clear();
    m_more = false;
    m_pages = 0;
    // Cleared even if a page is still on its way, otherwise read_page() below would return at
    // once. The late answer, say from generation 4, then meets 5 and changes nothing.
    m_loading = false;
    ++m_generation;
    endResetModel();
    read_page();
}

int64_t PagedRowsModel::id_at(int row) const {
    auto found = row_at(row).find("id");
    return found != row_at(row).end() && found->is_number() ? found->get<int64_t>() : 0;
}

bool PagedRowsModel::more_after(const Json& page, size_t) const { return page.value("more", false); }

void PagedRowsModel::read_page() {
    if (m_loading) return;
    m_loading = true;
    const unsigned generation = m_generation;
    m_fetcher(next_page_request(), [this, generation](const Json& page) {
        if (generation != m_generation) return;
        m_loading = false;
        page_read(page);
        const Json& rows = page.contains("rows") ? page["rows"] : Json::array();
        if (!rows.empty()) {
            int first = static_cast<int>(m_rows.size());
            beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
            for (const Json& row : rows) m_rows.push_back(row);
            endInsertRows();
        }
        m_more = more_after(page, rows.size());
        ++m_pages;
        emit page_arrived();
    });
}

int PagedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

bool PagedRowsModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && m_more && !m_loading; }

void PagedRowsModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) read_page();
}

}  // namespace orvessa::ui
