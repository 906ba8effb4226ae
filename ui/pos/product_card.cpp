/*
 * Draws one product as a fixed-size card that can be reused for another product. The constructor
 * builds the empty labels once; show_product then fills them from a CardFace and stores the
 * product's id. A left click emits chosen with the id stored at that moment, so whoever listens
 * needs to connect only once per card.
 */
#include "ui/pos/product_card.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {

ProductCard::ProductCard(QWidget* parent) : QFrame(parent) {
    setObjectName("pos_product_card");
    // The grid computes its columns from a width constant of 135, so both must change together.
    setFixedSize(135, 90);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(1);
    auto* top = new QHBoxLayout();
    m_name = new QLabel(this);
    m_name->setObjectName("pos_card_name");
    m_name->setWordWrap(true);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setMaximumHeight(30);
    m_badge = new QLabel(key_text("discount_badge"), this);
    m_badge->setObjectName("pos_card_badge");
    top->addWidget(m_name, 1);
    top->addWidget(m_badge);
    column->addLayout(top);
    m_price = new QLabel(this);
    m_price->setObjectName("pos_card_price");
    m_price->setAlignment(Qt::AlignCenter);
    m_price->setTextFormat(Qt::RichText);
    m_stock = new QLabel(this);
    m_stock->setObjectName("pos_card_stock");
    m_stock->setAlignment(Qt::AlignCenter);
    m_promotion = new QLabel(this);
    m_promotion->setObjectName("pos_card_promotion");
    m_promotion->setAlignment(Qt::AlignCenter);
    column->addWidget(m_price);
    column->addWidget(m_stock);
    column->addWidget(m_promotion);
}

void ProductCard::show_product(int64_t product_id, const CardFace& face) {
    m_product_id = product_id;
    QFontMetrics metrics(m_name->font());
    // Allows the name about two lines of text: 2 * (135 - 20) = 230 pixels. The tooltip keeps the
    // full name.
    QString elided = metrics.elidedText(face.name, Qt::ElideRight, 2 * (width() - 20));
    m_name->setText(elided);
    m_name->setToolTip(face.name);
    m_badge->setVisible(face.discounted);
    // The label renders rich text, so the price is escaped to keep a "<" or "&" in it from being
    // read as markup.
    QString price = "<b>" + face.price.toHtmlEscaped() + "</b>";
    if (!face.old_price.isEmpty())
        price += " <s style='color:#9e9e9e'>" + face.old_price.toHtmlEscaped() + "</s>";
    m_price->setText(price);
    m_stock->setText(face.stock);
    set_variant(m_stock, face.stock_sign < 0 ? "negative" : face.stock_sign > 0 ? "positive" : "zero");
    m_promotion->setText(face.promotion);
    m_promotion->setVisible(face.discounted && !face.promotion.isEmpty());
}

// Qt sends the release to the card that got the press, even when the pointer has left it. The rect
// check lets the user cancel a click by dragging away.
void ProductCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) emit chosen(m_product_id);
    QFrame::mouseReleaseEvent(event);
}

}  // namespace orvessa::ui::pos
