/*
 * Draws the lines of a cart as rows in a scroll area and turns clicks on them into signals; it
 * never changes the cart itself. rebuild drops all rows, draws a shared row for each bundle pair
 * it can match, then one row for each remaining line. It reads the cart's bundle results, so these
 * must be recomputed first. The rows remember positions in the cart's items, so adding or removing
 * a line calls for a rebuild before the next click. update_line only rewrites the texts of a row
 * that already stands.
 */
#include "ui/pos/cart_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "devices/export/formatting.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {
namespace {

// The tolerance absorbs rounding left by arithmetic on doubles: 2.00005 counts as whole, 2.5 does
// not.
bool whole(double value) { return std::fabs(value - std::round(value)) <= 0.0001; }

QPushButton* small_button(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(26, 26);
    return button;
}

// Bundle rows replace two lines only when each product has exactly one plain line and both hold the same
// whole quantity of at least 1.
std::optional<std::pair<size_t, size_t>> pair_lines(const Cart& cart, const BundleGroup& group) {
    std::optional<size_t> first, second;
    for (size_t i = 0; i < cart.items.size(); ++i) {
        const CartLine& line = cart.items[i];
        // Points to the slot for this line's product, or to nothing when the group does not
        // involve it. A group that names the same product twice never gets a second slot filled,
        // so it is not drawn as a pair.
        std::optional<size_t>* slot = line.product_id == group.first ? &first : line.product_id == group.second ? &second : nullptr;
        if (!slot) continue;
        // A second line of the same product, such as a carton beside a piece, makes it unclear
        // which one the pair row would stand for.
        if (*slot || line.is_weighted) return std::nullopt;
        *slot = i;
    }
    if (!first || !second) return std::nullopt;
    double a = cart.items[*first].quantity, b = cart.items[*second].quantity;
    // Quantities 2 and 2 can share a row; 2 and 3 cannot, and neither can 1.5 and 1.5.
    if (std::fabs(a - b) > 0.0001 || !whole(a) || a < 1) return std::nullopt;
    return std::make_pair(*first, *second);
}

}  // namespace

QString money_text(double amount, const QString& symbol) {
    return qs(devices::format_currency(amount, utf8(symbol)));
}

CartView::CartView(QWidget* parent) : QScrollArea(parent) {
    setObjectName("pos_cart_lines");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(this);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    // This stretch stays the last item and pushes the rows to the top. row_count subtracts it, and
    // rebuild stops clearing when only it is left.
    m_rows->addStretch();
    setWidget(m_body);
}

// Gives -1 also for a line drawn inside a bundle row, since only line_row records keys.
int CartView::shown_line(const std::string& key) const {
    auto found = m_by_key.find(key);
    return found == m_by_key.end() ? -1 : found->second;
}

int CartView::row_count() const { return m_rows->count() - 1; }

void CartView::fill_line_texts(const Cart& cart, size_t index, const QString& symbol, LineTexts& texts) const {
    const CartLine& line = cart.items[index];
    double share = index < cart.bundle.line_discounts.size() ? cart.bundle.line_discounts[index] : 0.0;
    // The bundle share belongs to the whole line, so it is spread over the quantity. A unit price
    // of 10, a discount of 1 and a share of 6 on 3 units show 10 - 1 - 2 = 7. The lower bounds
    // prevent a division by zero and a negative price.
    double effective = std::max(0.0, line.unit_price - line.discount - share / std::max(0.0001, line.quantity));
    // Two fixed decimals hide the rounding that steps of 0.1 build up in weighed lines; other
    // quantities appear without trailing zeros.
    texts.quantity->setText(line.is_weighted ? QString::number(line.quantity, 'f', 2) : QString::number(line.quantity, 'g', 12));
    texts.price->setText("@ " + money_text(effective, symbol));
}

QWidget* CartView::line_row(const Cart& cart, size_t index, const QString& symbol) {
    const CartLine& line = cart.items[index];
    auto* row = new QFrame(m_body);
    row->setObjectName("pos_line");
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    auto* name = new QLabel(qs(line.name), row);
    name->setObjectName("pos_line_name");
    column->addWidget(name);
    std::string label = index < cart.bundle.line_labels.size() ? cart.bundle.line_labels[index] : "";
    if (!label.empty()) {
        auto* badge = new QLabel("Bundle Applied", row);
        badge->setObjectName("pos_line_badge");
        column->addWidget(badge, 0, Qt::AlignLeading);
        column->addWidget(new QLabel(key_text("offer_label") + ": " + qs(label), row));
    }
    if (line.serial_number) column->addWidget(new QLabel("SN: " + qs(*line.serial_number), row));
    auto* controls = new QHBoxLayout();
    LineTexts texts;
    texts.quantity = new QLabel(row);
    texts.quantity->setObjectName("pos_line_quantity");
    texts.price = new QLabel(row);
    auto* minus = small_button("−", row, "pos_line_minus");
    auto* plus = small_button("+", row, "pos_line_plus");
    auto* bin = small_button("🗑", row, "pos_line_remove");
    // A serial number stands for one single item, so its line can be removed but not stepped.
    minus->setVisible(!line.serial_number);
    plus->setVisible(!line.serial_number);
    int at = static_cast<int>(index);
    connect(minus, &QPushButton::clicked, this, [this, at] { emit quantity_step(at, -1); });
    connect(plus, &QPushButton::clicked, this, [this, at] { emit quantity_step(at, 1); });
    connect(bin, &QPushButton::clicked, this, [this, at] { emit remove_line(at); });
    controls->addWidget(minus);
    controls->addWidget(texts.quantity);
    controls->addWidget(plus);
    controls->addWidget(texts.price, 1);
    controls->addWidget(bin);
    column->addLayout(controls);
    fill_line_texts(cart, index, symbol, texts);
    // The labels belong to the row, so these pointers hold only until the next rebuild, which
    // clears the map.
    m_texts[at] = texts;
    m_by_key[line.merge_key()] = at;
    return row;
}

// Stands for two lines at once, so its signals carry both positions. It is not recorded in
// m_texts, which makes update_line return false for either line and leads the panel to a full
// redraw.
QWidget* CartView::bundle_row(const BundleGroup& group, size_t first, size_t second, const QString& symbol) {
    auto* row = new QFrame(m_body);
    row->setObjectName("pos_bundle_row");
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(6, 4, 6, 4);
    auto* top = new QHBoxLayout();
    auto* name = new QLabel(qs(group.name), row);
    name->setObjectName("pos_line_name");
    auto* badge = new QLabel("عرض مجمع", row);
    badge->setObjectName("pos_line_badge");
    top->addWidget(name, 1);
    top->addWidget(badge);
    column->addLayout(top);
    auto* controls = new QHBoxLayout();
    auto* minus = small_button("−", row, "pos_pair_minus");
    auto* plus = small_button("+", row, "pos_pair_plus");
    auto* bin = small_button("🗑", row, "pos_pair_remove");
    int a = static_cast<int>(first), b = static_cast<int>(second);
    connect(minus, &QPushButton::clicked, this, [this, a, b] { emit pair_step(a, b, -1); });
    connect(plus, &QPushButton::clicked, this, [this, a, b] { emit pair_step(a, b, 1); });
    connect(bin, &QPushButton::clicked, this, [this, a, b] { emit remove_pair(a, b); });
    auto* pairs = new QLabel(QString::number(group.pairs), row);
    pairs->setObjectName("pos_pair_count");
    controls->addWidget(minus);
    controls->addWidget(pairs);
    controls->addWidget(plus);
    controls->addWidget(new QLabel("@ " + money_text(group.bundle_price, symbol), row), 1);
    // The price is for one pair: 2 pairs at 15 show 30.
    auto* total = new QLabel(money_text(static_cast<double>(group.pairs) * group.bundle_price, symbol), row);
    total->setObjectName("pos_pair_total");
    controls->addWidget(total);
    controls->addWidget(bin);
    column->addLayout(controls);
    return row;
}

void CartView::rebuild(const Cart& cart, const QString& symbol) {
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        // A rebuild can start from a click on a button inside one of these rows. Deleting the row
        // at once would destroy that button while it is still emitting its signal, so deletion
        // waits for the event loop. The layout item does not own the widget and is freed
        // separately.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    m_by_key.clear();
    m_texts.clear();
    std::set<size_t> in_pairs;
    int position = 0;
    for (const BundleGroup& group : cart.bundle.groups) {
        auto lines = pair_lines(cart, group);
        // A line can stand in one pair row only, so when groups share a line the earlier group
        // takes it.
        if (!lines || in_pairs.count(lines->first) || in_pairs.count(lines->second)) continue;
        in_pairs.insert(lines->first);
        in_pairs.insert(lines->second);
        m_rows->insertWidget(position++, bundle_row(group, lines->first, lines->second, symbol));
    }
    for (size_t i = 0; i < cart.items.size(); ++i)
        if (!in_pairs.count(i)) m_rows->insertWidget(position++, line_row(cart, i, symbol));
}

// False means the line has no row of its own to update, and the caller must rebuild.
bool CartView::update_line(const Cart& cart, size_t index, const QString& symbol) {
    auto found = m_texts.find(static_cast<int>(index));
    if (found == m_texts.end() || index >= cart.items.size()) return false;
    fill_line_texts(cart, index, symbol, found->second);
    return true;
}

}  // namespace orvessa::ui::pos
