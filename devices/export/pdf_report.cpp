// The PDF report through Qt: landscape A4, bilingual letterhead, a table whose header row repeats on
// every page. Qt shapes Arabic and orders mixed text itself (HarfBuzz and the bidi algorithm).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <nlohmann/json.hpp>

#include "devices/export/export_engine.hpp"
#include "devices/export/export_paths.hpp"
#include "devices/export/gui_context.hpp"
#include "devices/export/report_font.hpp"
#include "devices/export/staged_file.hpp"
#include "devices/export/table_data.hpp"
#include "i18n/language.hpp"
#include "store/core/clock.hpp"

namespace orvessa::devices {

namespace {

namespace style {
const QColor kCompany("#1E293B");
const QColor kCompanyEnglish("#64748B");
const QColor kInfo("#334155");
const QColor kHeaderBackground("#1E40AF");
const QColor kHeaderText("#F5F5F5");  // white smoke
const QColor kRowShade("#F8FAFC");
const QColor kRowPlain("#FFFFFF");
const QColor kGrid("#CBD5E1");
constexpr double kGridWidth = 0.5;
constexpr double kCellSidePadding = 6;
constexpr double kBodyPaddingTop = 3, kBodyPaddingBottom = 3;
constexpr double kHeaderPaddingTop = 8, kHeaderPaddingBottom = 10;
constexpr double kHeaderSize = 10, kBodySize = 9;
constexpr int kResolution = 600;  // device units per inch: fine enough that text advances keep their shape
}  // namespace style

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Null metadata and a missing key both give empty text, which the letterhead code treats as "not
// given".
std::string meta_text(const Json& metadata, const char* key) {
    if (!metadata.is_object()) return {};
    auto found = metadata.find(key);
    return found == metadata.end() ? std::string() : cell_text(*found);
}

// Draws in points on top of a device that counts in 1/600 inch.
class ReportPainter {
public:
    // Qt sizes here are in device units, so one point is 600 / 72, about 8.33 units. The factor
    // assumes the writer was set to kResolution before drawing starts.
    ReportPainter(QPdfWriter& writer, QPainter& painter)
        : m_writer(writer), m_painter(painter), m_unit(style::kResolution / 72.0) {}

    double pt(double points) const { return points * m_unit; }
    // Width and height cover the area inside the margins, in device units, so position 0 is the
    // margin's edge and not the paper's.
    double page_width() const { return m_writer.width(); }
    double page_height() const { return m_writer.height(); }

    QFont font(double size, bool bold = false) const {
        QFont font(kReportFontFamily);
        // The size stays in points and must not go through pt(): the writer handed to QTextLayout
        // already turns points into device units, and the text would be scaled twice.
        font.setPointSizeF(size);
        font.setBold(bold);
        return font;
    }

    // Lays a text out centred in `width`, wrapping at words (or anywhere for one long word). The base
    // direction follows the text's first strong letter, so an Arabic cell reads right to left.
    std::unique_ptr<QTextLayout> layout(const QString& text, const QFont& font, double width, double leading = 0) const {
        auto laid = std::make_unique<QTextLayout>(text, font, &m_writer);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        laid->setTextOption(option);
        laid->beginLayout();
        double y = 0;
        for (QTextLine line = laid->createLine(); line.isValid(); line = laid->createLine()) {
            line.setLineWidth(width);
            double step = leading > 0 ? leading : line.height();
            line.setPosition(QPointF(0, y + (step - line.height()) / 2));
            y += step;
        }
        laid->endLayout();
        // The height goes back through this field, which is mutable because layout is const. Each
        // layout call overwrites it, so last_height must be read before the next text is laid out.
        m_last_height = y;
        return laid;
    }
    double last_height() const { return m_last_height; }

    // One centred paragraph across the page; returns its height.
    double paragraph(double y, const QString& text, const QFont& font, const QColor& colour, double leading) {
        // leading arrives in points, while y and the returned height are in device units.
        auto laid = layout(text, font, page_width(), pt(leading));
        m_painter.setPen(colour);
        laid->draw(&m_painter, QPointF(0, y));
        return last_height();
    }

    QPainter& painter() { return m_painter; }
    QPdfWriter& writer() { return m_writer; }

private:
    QPdfWriter& m_writer;
    QPainter& m_painter;
    double m_unit;
    mutable double m_last_height = 0;
};

// Draws from the top down, adding each block's height to y, and returns the device position where
// the table may start. The letterhead is drawn once, so later pages begin with the table header.
double draw_letterhead(ReportPainter& report, const std::string& title, const Json& metadata) {
    double y = 0;
    std::string logo = meta_text(metadata, "logo_path");
    if (logo.empty()) logo = get_logo_path().string();
    QImage image;
    std::error_code error;
    // A logo that is missing or cannot be decoded is skipped without a gap, since y moves only
    // inside this branch. The error code overload keeps a file system failure from ending the
    // export.
    if (std::filesystem::is_regular_file(logo, error) && image.load(qtext(logo))) {
        // 24 mm is 24 / 25.4 * 72, about 68 points or 567 device units. The image fills this
        // square.
        double side = report.pt(24 / 25.4 * 72);  // 24 mm
        report.painter().drawImage(QRectF((report.page_width() - side) / 2, y, side, side), image);
        y += side + report.pt(4);
    }
    std::string company = meta_text(metadata, "company_name");
    if (company.empty()) company = "Orvessa POS";
    y += report.paragraph(y, qtext(company), report.font(18, true), style::kCompany, 22) + report.pt(8);
    if (std::string english = meta_text(metadata, "company_name_en"); !english.empty()) {
        y += report.paragraph(y, qtext(english), report.font(10), style::kCompanyEnglish, 14);
    }
    y += report.paragraph(y, qtext(title), report.font(18, true), style::kCompany, 22);

    std::string info;
    // Drops a label whose value is empty and puts the bar only between entries, so a phone and a
    // tax number alone give "Phone: 123 | Tax No: 456".
    auto add = [&info](const std::string& label, const std::string& value) {
        if (value.empty()) return;
        if (!info.empty()) info += " | ";
        info += label + value;
    };
    add("Phone: ", meta_text(metadata, "phone"));
    add("Address: ", meta_text(metadata, "address"));
    add("Address EN: ", meta_text(metadata, "address_en"));
    add("Tax No: ", meta_text(metadata, "tax_number"));
    std::string generated = meta_text(metadata, "generated_at");
    add("Generated: ", generated.empty() ? format_local(clock().now(), "%Y-%m-%d %H:%M") : generated);
    y += report.paragraph(y, qtext(info), report.font(9), style::kInfo, 12);
    return y + report.pt(10);
}

// Widths in device units: the given widths (points) when there is one positive width per column, scaled
// down when wider than the page; equal shares of the page otherwise.
std::vector<double> column_widths(const ReportPainter& report, const Json& metadata, size_t columns) {
    std::vector<double> widths;
    // The list is used only when its length equals the column count to_pdf worked out, which is
    // the widest row or the header, whichever is larger.
    if (metadata.is_object() && metadata.contains("column_widths") && metadata["column_widths"].is_array() &&
        metadata["column_widths"].size() == columns) {
        for (const Json& width : metadata["column_widths"]) {
            // Written as a negated comparison so that NaN is refused along with zero and
            // negatives. One bad entry empties the whole list and leads to equal shares; mixing
            // given and computed widths is avoided.
            if (!width.is_number() || !(width.get<double>() > 0)) {
                widths.clear();
                break;
            }
            widths.push_back(report.pt(width.get<double>()));
        }
    }
    double total = 0;
    for (double width : widths) total += width;
    // columns must be above zero for this division; to_pdf builds a table only in that case.
    if (widths.empty()) return std::vector<double>(columns, report.page_width() / static_cast<double>(columns));
    if (total > report.page_width()) {
        // All columns shrink by the same factor and keep their proportions. The page is about 774
        // points wide, so widths of 600 and 400 become about 464 and 310. Narrower tables are not
        // stretched.
        for (double& width : widths) width *= report.page_width() / total;
    }
    return widths;
}

// Draws the table row by row, measuring each row before placing it. The widths decide how many
// columns exist: cells beyond them are left out, and a row with fewer cells still gets its full
// grid. The report and table are held by reference and must outlive the drawer.
class TableDrawer {
public:
    TableDrawer(ReportPainter& report, const TableData& table, std::vector<double> widths)
        : m_report(report), m_table(table), m_widths(std::move(widths)) {
        double total = 0;
        for (double width : m_widths) total += width;
        // A table narrower than the page is centred; one that fills it starts at 0.
        m_left = (report.page_width() - total) / 2;
        // Arabic reports run their columns from the right, as the workbook sheet does.
        m_right_to_left = i18n::is_rtl();
    }

    void draw(double top) {
        double y = top;
        if (!m_table.headers.empty()) y += draw_row(y, header_cells(), true, 0);
        for (size_t index = 0; index < m_table.rows.size(); ++index) {
            std::vector<QString> cells;
            for (const Json& cell : m_table.rows[index]) cells.push_back(qtext(cell_text(cell)));
            // The height is needed before anything is painted, because the page break must come
            // first. draw_row measures the row again for itself.
            double height = row_height(cells, false);
            // A row that does not fit starts a new page (with the header again); a row taller than a whole
            // page is drawn on its own page rather than breaking the loop.
            if (y + height > m_report.page_height() && y > 0) {
                m_report.writer().newPage();
                // Positions restart at the top of the new page. The fit is tested once per row, so
                // an oversized row causes one break and not an endless series.
                y = 0;
                if (!m_table.headers.empty()) y += draw_row(y, header_cells(), true, 0);
            }
            // The index counts through the whole table, so the shading continues its alternation
            // across page breaks.
            y += draw_row(y, cells, false, index);
        }
    }

private:
    std::vector<QString> header_cells() const {
        std::vector<QString> cells;
        for (const Json& title : m_table.headers) cells.push_back(qtext(cell_text(title)));
        return cells;
    }

    double cell_x(size_t column) const {
        double x = m_left;
        if (m_right_to_left) {
            // Adds the widths of the columns after this one, which places column 0 furthest right.
            // With widths 100, 200 and 300, column 0 starts at m_left + 500 and column 2 at
            // m_left. Testing before the decrement keeps the unsigned index from wrapping.
            for (size_t i = m_widths.size(); i-- > column + 1;) x += m_widths[i];
        } else {
            for (size_t i = 0; i < column; ++i) x += m_widths[i];
        }
        return x;
    }

    double padding_top(bool header) const { return m_report.pt(header ? style::kHeaderPaddingTop : style::kBodyPaddingTop); }
    double padding_bottom(bool header) const {
        return m_report.pt(header ? style::kHeaderPaddingBottom : style::kBodyPaddingBottom);
    }
    QFont cell_font(bool header) const { return m_report.font(header ? style::kHeaderSize : style::kBodySize, header); }
    // Padding takes 12 points in all, so a very narrow column would get a zero or negative text
    // width; the floor of one unit keeps line breaking possible.
    double text_width(size_t column) const { return std::max(1.0, m_widths[column] - 2 * m_report.pt(style::kCellSidePadding)); }

    double row_height(const std::vector<QString>& cells, bool header) const {
        // One line of 1.2 times the font size is the least height, so a row of empty cells stays
        // visible. A body row is at least 10.8 + 6 = 16.8 points high, and a header row 12 + 18 =
        // 30.
        double text = m_report.pt(header ? style::kHeaderSize : style::kBodySize) * 1.2;
        for (size_t column = 0; column < cells.size() && column < m_widths.size(); ++column) {
            // Called only for the height it leaves in last_height; the layout itself is dropped.
            // Font and width must match those in draw_row, or text would overflow the measured
            // row.
            m_report.layout(cells[column], cell_font(header), text_width(column));
            text = std::max(text, m_report.last_height());
        }
        return text + padding_top(header) + padding_bottom(header);
    }

    double draw_row(double y, const std::vector<QString>& cells, bool header, size_t index) {
        QPainter& painter = m_report.painter();
        double height = row_height(cells, header);
        double total = 0;
        for (double width : m_widths) total += width;
        // Even rows are shaded, starting with the first; the header ignores the index.
        QColor background = header ? style::kHeaderBackground : (index % 2 == 0 ? style::kRowShade : style::kRowPlain);
        painter.fillRect(QRectF(m_left, y, total, height), background);
        double inner = height - padding_top(header) - padding_bottom(header);
        for (size_t column = 0; column < cells.size() && column < m_widths.size(); ++column) {
            auto laid = m_report.layout(cells[column], cell_font(header), text_width(column));
            // Reads the height of the layout made on the line above. inner is the row without its
            // padding, so the tallest cell gets an offset near zero and shorter ones move down.
            double offset = (inner - m_report.last_height()) / 2;  // centred vertically
            painter.setPen(header ? style::kHeaderText : QColor(Qt::black));
            laid->draw(&painter, QPointF(cell_x(column) + m_report.pt(style::kCellSidePadding), y + padding_top(header) + offset));
        }
        QPen grid(style::kGrid);
        grid.setWidthF(m_report.pt(style::kGridWidth));
        // The text pen is replaced only after all cells are drawn. The grid goes on last so that
        // the background fill does not cover it.
        painter.setPen(grid);
        // With a brush set, drawRect would fill each cell and hide the text beneath.
        painter.setBrush(Qt::NoBrush);
        // Runs over the widths and not the cells, so a short row still has a border around each
        // empty column.
        for (size_t column = 0; column < m_widths.size(); ++column) {
            painter.drawRect(QRectF(cell_x(column), y, m_widths[column], height));
        }
        return height;
    }

    ReportPainter& m_report;
    const TableData& m_table;
    std::vector<double> m_widths;
    double m_left = 0;
    bool m_right_to_left = false;
};

}  // namespace

// Null columns and metadata leave the letterhead with its default company name, logo and clock
// time, and the table with equal column widths.
ExportResult ExportEngine::to_pdf(const Json& rows, const std::string& file_name, const std::string& title) {
    return to_pdf(rows, file_name, title, Json(nullptr), Json(nullptr));
}

ExportResult ExportEngine::to_pdf(const Json& rows, const std::string& file_name, const std::string& title,
                                  const Json& columns, const Json& metadata) {
    try {
        // The application object must exist before the font is registered, because Qt's font
        // database depends on it. Both steps return their problem as text, before any output path
        // is resolved.
        if (std::string problem = ensure_gui_application(); !problem.empty()) return {false, problem};
        if (std::string problem = register_report_font(); !problem.empty()) return {false, problem};
        // Built before the output is staged, so rows that cannot be turned into a table fail
        // without a PDF being started.
        TableData table = report_table(rows, columns);
        StagedFile output(resolve_export_path(file_name));
        {
            // The inner block ends the lives of painter and writer before commit, so the PDF is
            // closed by then. The painter is declared after the writer and is therefore destroyed
            // first.
            QPdfWriter writer(qtext(output.staging_path().string()));
            // Must come before the painter begins, since ReportPainter's point conversion and Qt's
            // font sizes both rest on this resolution.
            writer.setResolution(style::kResolution);
            writer.setTitle(qtext(title));
            writer.setCreator("Orvessa POS");
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                             QMarginsF(12, 10, 12, 10), QPageLayout::Millimeter));
            QPainter painter;
            if (!painter.begin(&writer)) throw std::runtime_error("Cannot write " + output.target().string());
            ReportPainter report(writer, painter);
            double y = draw_letterhead(report, title, metadata);
            size_t columns_count = table.headers.size();
            // Rows may be uneven, so the widest one counts: three headers and a row of five cells
            // make five columns, and no cell is cut off.
            for (const auto& row : table.rows) columns_count = std::max(columns_count, row.size());
            // With neither headers nor cells the report holds only its letterhead, and
            // column_widths is not asked to divide by zero.
            if (columns_count > 0) TableDrawer(report, table, column_widths(report, metadata, columns_count)).draw(y);
            // Ending explicitly lets a failure be reported; the painter's destructor would also
            // end it, but without a result to test.
            if (!painter.end()) throw std::runtime_error("Cannot finish " + output.target().string());
        }
        // Reached only when drawing and closing succeeded, since each failure above throws past
        // it.
        output.commit();
        return {true, output.target().string()};
    } catch (const std::exception& error) {
        // Standard exceptions from path, table or drawing work become the same failure result as
        // the early returns, so callers check only success.
        return {false, error.what()};
    }
}

}  // namespace orvessa::devices
