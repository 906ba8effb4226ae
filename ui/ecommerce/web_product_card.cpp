/*
 * Lays out one product row as a column of labels with a sync button below. The texts are composed
 * once in the constructor, so a changed row or language shows only in a newly built card.
 */
#include "ui/ecommerce/web_product_card.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "devices/export/formatting.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

QLabel* line(QWidget* parent, const QString& text, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QString money(double amount) { return qs(devices::format_number(amount, 2)); }

}  // namespace

WebProductCard::WebProductCard(const WebProductRow& row, std::function<void(const WebProductRow&)> on_sync, QWidget* parent)
    : QFrame(parent) {
    setObjectName("web_product_card");
    set_variant(this, "card");
    setMaximumWidth(kMaxWidth);
    auto* layout = new QVBoxLayout(this);
    auto* name = line(this, qs(row.name), "web_product_name");
    name->setWordWrap(true);
    // Measured with the font before it turns bold: a line spacing of 16 gives 36 pixels. Longer
    // names are cut off.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);  // two lines at most
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);

    auto* badge = line(this, row.local_id ? pair_text("مربوط", "Linked") : pair_text("غير مربوط", "Unlinked"), "web_product_badge");
    set_variant(badge, row.local_id ? "badge_success" : "badge_warning");
    // Keeps the badge as wide as its text instead of stretching it across the card.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(badge);
    layout->addWidget(line(this, "SKU: " + (row.sku.empty() ? QString("-") : qs(row.sku)), "web_product_sku"));
    layout->addWidget(line(this, pair_text("سعر المتجر", "Web price") + ": " + money(row.web_price), "web_product_web_price"));
    layout->addWidget(line(this, pair_text("سعر البرنامج", "Local price") + ": " + money(row.local_price), "web_product_local_price"));
    auto* stock = line(this, pair_text("مخزون البرنامج", "Local stock") + ": " + money(row.local_stock), "web_product_local_stock");
    // Same limit as in figures_of, so the marked cards are those counted as out of stock, negative
    // quantities included.
    if (row.local_stock <= 0) set_variant(stock, "error");
    layout->addWidget(stock);

    auto* sync = new QPushButton(pair_text("مزامنة هذا المنتج", "Sync this item"), this);
    sync->setObjectName("web_product_sync");
    set_variant(sync, "plain");
    // Both are captured by value, since the reference to the row may not outlast the next reload.
    connect(sync, &QPushButton::clicked, this, [row, on_sync] { on_sync(row); });
    layout->addWidget(sync);
}

}  // namespace orvessa::ui
