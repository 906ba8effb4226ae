/*
 * Turns rows of store figures into labelled points and paints them with QPainter, as bars or as a
 * ring with a legend. Each setter rebuilds its widget's points from scratch and calls update(),
 * which only schedules a repaint; the paint handler later reads those points and changes nothing
 * in them. Missing or non-numeric amounts are settled in the setters, while scaling, colours and
 * mirroring for right-to-left layouts are worked out at each paint, so a resize needs no new data.
 */
#include "ui/dashboard/dashboard_charts.hpp"

#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::dashboard {

namespace {

void paint_empty(QWidget* widget, QPainter& painter, const QString& text) {
    painter.setPen(theme_colours().muted_text);
    painter.drawText(widget->rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
}

// The size test uses the absolute value so that negative totals shorten too: 1500 gives "1.5k",
// -2300 gives "-2.3k" and 950 stays "950".
QString compact_amount(double value) {
    if (std::abs(value) >= 1000) return QString::number(value / 1000.0, 'f', 1) + "k";
    return QString::number(value, 'f', 0);
}

}  // namespace

WeeklySalesChart::WeeklySalesChart(QWidget* parent) : QWidget(parent) {
    setObjectName("dashboard_weekly_chart");
    setMinimumHeight(200);
}

// Rows must be objects in date order with today last, because paintEvent() places and colours the
// bars by index alone. Anything but an array leaves the chart empty.
void WeeklySalesChart::set_days(const Json& rows) {
    m_bars.clear();
    QLocale locale(i18n::is_english() ? QLocale::English : QLocale::Arabic);
    if (rows.is_array())
        for (const Json& row : rows) {
            QDate day = QDate::fromString(qs(row.value("date", std::string())), "yyyy-MM-dd");
            double value = row.contains("net_sales") && row["net_sales"].is_number() ? row["net_sales"].get<double>() : 0;
            // A bad date or amount still yields a bar, labelled "?" or valued 0, so the other days
            // keep their places.
            m_bars.push_back({day.isValid() ? locale.dayName(day.dayOfWeek(), QLocale::ShortFormat) : QString("?"), value});
        }
    update();
}

// A week of zeros counts as empty, but a negative day counts as data. paintEvent() relies on false
// for an empty list, since it later divides by the number of bars.
bool WeeklySalesChart::has_data() const {
    return std::any_of(m_bars.begin(), m_bars.end(), [](const ChartPoint& bar) { return bar.value != 0; });
}

void WeeklySalesChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!has_data()) {
        paint_empty(this, painter, pair_text("لا توجد مبيعات في الأيام السبعة الأخيرة", "No sales in the last seven days"));
        return;
    }
    const ThemeColours& colours = theme_colours();
    // Starting from 0 means that a week with no positive day leaves top at 0, which the height
    // calculation tests before dividing.
    double top = 0;
    for (const ChartPoint& bar : m_bars) top = std::max(top, bar.value);
    const int label_height = 18, value_height = 16;
    // Leaves room for the amounts above and the weekday names below: a widget 200 pixels high
    // keeps 200 - 20 - 22 = 158 for the tallest bar.
    QRectF area = QRectF(rect()).adjusted(8, value_height + 4, -8, -label_height - 4);
    double slot = area.width() / static_cast<double>(m_bars.size());
    bool right_to_left = layoutDirection() == Qt::RightToLeft;
    for (size_t i = 0; i < m_bars.size(); ++i) {
        // Oldest day first in reading order: from the right in Arabic.
        size_t position = right_to_left ? m_bars.size() - 1 - i : i;
        double x = area.left() + slot * static_cast<double>(position);
        // Height is the share of the best day: with top at 400 and 158 pixels, a day of 100 gets
        // 39.5. Negative days get no height but still print their amount.
        double height = top > 0 ? std::max(0.0, m_bars[i].value) / top * area.height() : 0;
        QRectF bar(x + slot * 0.2, area.bottom() - height, slot * 0.6, height);
        bool today = i + 1 == m_bars.size();
        painter.setPen(Qt::NoPen);
        painter.setBrush(today ? colours.success : colours.accent);
        painter.drawRoundedRect(bar, 4, 4);
        painter.setPen(colours.body_text);
        painter.drawText(QRectF(x, bar.top() - value_height - 2, slot, value_height), Qt::AlignCenter,
                         compact_amount(m_bars[i].value));
        painter.setPen(colours.muted_text);
        painter.drawText(QRectF(x, area.bottom() + 4, slot, label_height), Qt::AlignCenter, m_bars[i].label);
    }
}

ExpenseRing::ExpenseRing(QWidget* parent) : QWidget(parent) {
    setObjectName("dashboard_expense_ring");
    setMinimumHeight(200);
}

// Input order is kept, so rows must come largest first. With totals 50, 20, 0, 10, 8, 7 and 5, the
// 0 is dropped, four are named and 7 + 5 = 12 becomes "other".
void ExpenseRing::set_categories(const Json& rows) {
    m_slices.clear();
    double rest = 0;
    if (rows.is_array())
        for (const Json& row : rows) {
            double total = row.contains("total") && row["total"].is_number() ? row["total"].get<double>() : 0;
            // Dropping these before the count stops them using up a named place, and guarantees a
            // positive sum when paintEvent() divides by it.
            if (total <= 0) continue;
            if (m_slices.size() < kNamedSlices)
                m_slices.push_back({qs(row.value("category", std::string("-"))), total});
            else
                rest += total;
        }
    if (rest > 0) m_slices.push_back({key_text("other"), rest});
    update();
}

void ExpenseRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_slices.empty()) {
        paint_empty(this, painter, pair_text("لا توجد مصروفات هذا الشهر", "No expenses this month"));
        return;
    }
    const ThemeColours& colours = theme_colours();
    // Five colours cover the four named slices plus "other", so none repeats; a larger
    // kNamedSlices would make the modulo reuse them.
    const QColor palette[] = {colours.accent, colours.success, colours.warning, colours.info, colours.muted_text};
    double sum = 0;
    for (const ChartPoint& slice : m_slices) sum += slice.value;
    double side = std::min(height() - 16.0, width() * 0.45);
    bool right_to_left = layoutDirection() == Qt::RightToLeft;
    QRectF ring(right_to_left ? width() - side - 8 : 8, (height() - side) / 2, side, side);
    // QPainter counts angles in sixteenths of a degree, anticlockwise from three o'clock. This
    // starts at twelve o'clock and negative spans run clockwise: a quarter share spans -1440. The
    // running angle stays a double so rounding does not build up.
    double start = 90 * 16;
    for (size_t i = 0; i < m_slices.size(); ++i) {
        double span = -m_slices[i].value / sum * 360 * 16;
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette[i % std::size(palette)]);
        painter.drawPie(ring, static_cast<int>(start), static_cast<int>(std::round(span)));
        start += span;
    }
    // The hole is a disc in the card colour painted over the pie, so it must come after the
    // slices.
    painter.setBrush(colours.card);
    double hole = side * 0.55;
    painter.drawEllipse(ring.center(), hole / 2, hole / 2);

    // The legend beside the ring: colour, name and share.
    double legend_left = right_to_left ? 8 : ring.right() + 16;
    // In a 400 by 200 widget the ring is 180 wide, leaving 400 - 180 - 32 = 188 for the legend: 8
    // at each edge and 16 between.
    double legend_width = width() - side - 32;
    double y = ring.top() + 4;
    for (size_t i = 0; i < m_slices.size(); ++i) {
        QRectF swatch(right_to_left ? legend_left + legend_width - 12 : legend_left, y + 3, 12, 12);
        painter.setBrush(palette[i % std::size(palette)]);
        painter.drawRoundedRect(swatch, 2, 2);
        painter.setPen(colours.body_text);
        QString text = m_slices[i].label + "  " + QString::number(m_slices[i].value / sum * 100, 'f', 0) + "%";
        QRectF text_box(right_to_left ? legend_left : legend_left + 18, y, legend_width - 18, 18);
        painter.drawText(text_box, (right_to_left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        // Clears the text pen so that the next swatch is drawn without an outline.
        painter.setPen(Qt::NoPen);
        y += 22;
    }
}

}  // namespace orvessa::ui::dashboard
