// The till's product grid: the search field and its buttons, the category chips, the product cards, the
// in-memory product cache loaded on workers (and kept fresh in the background), the store's answer to a
// search the cache misses, and the throttle that renders a typed search at most once per gap.
#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"
#include "ui/pos/product_cache.hpp"

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvessa::ui::pos {

class PosScreen;
class ProductCard;

class ProductGrid : public QWidget {
    Q_OBJECT
public:
    ProductGrid(PosScreen& till, QWidget* parent);

    QLineEdit* search_field() const { return m_search; }
    // The search text the grid shows (empty: the whole category).
    const std::string& search_text() const { return m_search_text; }
    // The products loaded so far; null before the first load arrives.
    const ProductCache* cache() const { return m_cache.get(); }
    size_t cache_size() const { return m_cache ? m_cache->size() : 0; }
    bool loading() const { return m_loading; }
    // The ids on the cards shown, in grid order.
    std::vector<int64_t> shown_product_ids() const;

    // The first load shows a few products at once and fetches the rest on a worker; later loads replace the
    // cache with `limit` products (the full size when 0).
    void load_products(bool announce = false, int limit = 0);
    void show_grid(const std::string& search = "");
    void select_category(const CategorySelection& selection);
    // The category at this place in the store's list (Alt+1 ... Alt+9); nothing when there is none.
    void select_listed_category(size_t index);
    // Shows the grid for a search text, at most once per render gap (a pending render catches the last text).
    void render_search(const std::string& text);
    // Places the cards for the grid's width, with prices in the shown cart's currency and promotions.
    void layout_cards();

private:
    void build_search_row(QVBoxLayout* column);
    void build_chip_row(QVBoxLayout* column);
    void build_card_grid(QVBoxLayout* column);
    void publish_cache(std::shared_ptr<const ProductCache> cache);
    void build_chips(const Json& categories);
    void ask_store_for(const std::string& text, int limit);
    void on_search_changed(const QString& text);
    void open_category_chooser();

    PosScreen& m_till;
    Json m_categories;
    std::shared_ptr<const ProductCache> m_cache;
    std::shared_ptr<const ProductCache> m_store_answer;  // the store's answer to a search the cache missed
    IndexedSearch m_indexed_search;
    bool m_loading = false;
    bool m_first_render = true;
    CategorySelection m_category;
    std::string m_search_text;
    ProductList m_grid_products;
    QElapsedTimer m_last_search_render;
    QTimer m_search_render_timer;
    QTimer m_background_refresh;

    QLineEdit* m_search = nullptr;
    QPushButton* m_voice = nullptr;
    QWidget* m_chip_row = nullptr;
    QHBoxLayout* m_chip_layout = nullptr;
    std::vector<QPushButton*> m_chips;
    QWidget* m_grid_host = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<ProductCard*> m_cards;
    int m_columns = 0;
};

}  // namespace orvessa::ui::pos
