// The web store screen: the store's settings (saved on every edit), the connection test, the store's products
// beside the local catalog with four figures, import and export on workers, and the store's open orders.
// While shown it reloads the product list every 20 seconds (30 more after a failed load).
#pragma once
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "ui/common/screen.hpp"
#include "ui/ecommerce/web_product_rows.hpp"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::net {
class EcommerceEngine;
struct WebAnswer;
}

namespace orvessa::ui {

struct WindowContext;
enum class SnackKind;
class SettingsWriter;

class EcommerceView : public Screen {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 20000;
    static constexpr int kErrorPauseMs = 30000;
    static constexpr int kSearchQuietMs = 250;

    explicit EcommerceView(WindowContext& context, QWidget* parent = nullptr);
    ~EcommerceView() override;

    void load_products();
    void load_orders();
    void test_connection();
    void import_products();
    void export_stock();
    // Makes the web order a local delivery order (once: a second time finds the first).
    void make_delivery_order(const Json& order);
    void on_reopen() override;

    const std::vector<WebProductRow>& rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    // When the next automatic reload comes (ms), or -1 when none is planned.
    int next_refresh_ms() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* build_settings();
    QWidget* build_products();
    QWidget* build_orders();
    void read_settings();
    void save_setting(const char* key, const std::string& value);
    void show_rows();
    void show_figures();
    void show_orders(const Json& orders);
    void show_answer(const net::WebAnswer& answer);
    void say(QLabel* line, const QString& text, SnackKind kind, bool snack);
    void run_long(const QString& running, std::function<net::WebAnswer(net::EcommerceEngine&, const std::function<void(int, int)>&)> work);
    void track_progress(bool on);
    void sync_item(const WebProductRow& row);
    int64_t branch_id() const;
    std::shared_ptr<net::EcommerceEngine> engine() const;

    WindowContext& m_context;
    i18n::TextBindings* m_texts = nullptr;
    std::shared_ptr<SettingsWriter> m_writer;
    QLineEdit* m_url = nullptr;
    QLineEdit* m_key = nullptr;
    QLineEdit* m_secret = nullptr;
    QPushButton* m_reveal = nullptr;
    QCheckBox* m_auto_sync = nullptr;
    QLabel* m_test_result = nullptr;
    QLabel* m_figures[4] = {};
    QLineEdit* m_search = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_grid_host = nullptr;
    QGridLayout* m_grid = nullptr;
    QVBoxLayout* m_orders = nullptr;
    QTimer m_refresh;
    QTimer m_search_quiet;
    QTimer m_progress_poll;
    std::shared_ptr<std::atomic<int>> m_done = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> m_total = std::make_shared<std::atomic<int>>(0);
    std::vector<WebProductRow> m_rows;
    Json m_last_orders = Json::array();
    std::string m_loading_search;
    bool m_loading = false;
    bool m_reload_wanted = false;
    bool m_long_running = false;
    bool m_filling_settings = false;
    int m_columns = 0;
};

}  // namespace orvessa::ui
