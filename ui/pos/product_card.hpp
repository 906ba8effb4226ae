// One product of the till's grid: name, price (struck through when a promotion lowers it), branch stock.
#pragma once
#include <QFrame>
#include <cstdint>

class QLabel;

namespace orvessa::ui::pos {

struct CardFace {
    QString name;
    QString price;
    QString old_price;  // empty unless discounted
    QString stock;
    int stock_sign = 0;  // red below 0, green above, blue-grey at 0
    QString promotion;   // empty unless discounted
    bool discounted = false;
};

class ProductCard : public QFrame {
    Q_OBJECT
public:
    explicit ProductCard(QWidget* parent);
    void show_product(int64_t product_id, const CardFace& face);
    int64_t product_id() const { return m_product_id; }

signals:
    void chosen(int64_t product_id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int64_t m_product_id = 0;
    QLabel* m_name = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_price = nullptr;
    QLabel* m_stock = nullptr;
    QLabel* m_promotion = nullptr;
};

}  // namespace orvessa::ui::pos
