// The dashboard's two small charts, painted from store figures: one bar per day of the week's net sales, and a
// ring of the month's expenses by category. With nothing to show, each says so instead of drawing.
#pragma once
#include <QString>
#include <QWidget>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa::ui::dashboard {

struct ChartPoint {
    QString label;
    double value = 0;
};

class WeeklySalesChart : public QWidget {
    Q_OBJECT
public:
    explicit WeeklySalesChart(QWidget* parent = nullptr);
    // Rows of get_daily_net_sales: each bar labelled with its local weekday.
    void set_days(const Json& rows);
    const std::vector<ChartPoint>& bars() const { return m_bars; }
    bool has_data() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ChartPoint> m_bars;
};

class ExpenseRing : public QWidget {
    Q_OBJECT
public:
    static constexpr size_t kNamedSlices = 4;  // the largest categories; the rest are summed as "other"

    explicit ExpenseRing(QWidget* parent = nullptr);
    // Rows of get_expenses_by_category, largest first.
    void set_categories(const Json& rows);
    const std::vector<ChartPoint>& slices() const { return m_slices; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<ChartPoint> m_slices;
};

}  // namespace orvessa::ui::dashboard
