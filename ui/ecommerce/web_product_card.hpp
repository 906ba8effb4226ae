// One store product on the web store screen: its name, linked or unlinked badge, SKU, both prices, the local
// stock, and the button that pushes that stock to the store.
#pragma once
#include <QFrame>
#include <functional>

#include "ui/ecommerce/web_product_rows.hpp"

namespace orvessa::ui {

class WebProductCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 260;
    WebProductCard(const WebProductRow& row, std::function<void(const WebProductRow&)> on_sync, QWidget* parent = nullptr);
};

}  // namespace orvessa::ui
