// Receipt preview: the stream's commands followed as a printer would, drawn with QPainter.
#include "devices/printing/receipt_preview.hpp"

#include <QFont>
#include <QPainter>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/export/gui_context.hpp"
#include "devices/labels/weight_label.hpp"
#include "devices/printing/code_page_864.hpp"

namespace orvessa::devices {

namespace {

// 80 mm paper at 203 dpi: 576 dots, 48 characters of Font A (12 x 24 dots) on a line, wrapped by the printer.
constexpr int kColumns = 48;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 24;
constexpr int kMargin = 12;
constexpr int kPaperWidth = kColumns * kCellWidth + 2 * kMargin;

struct PreviewItem {
    std::u32string text;  // one printed row of at most kColumns characters, or
    QImage barcode;       // a barcode, or
    bool cut = false;     // the cut
    bool right = false;
};

std::vector<PreviewItem> follow_stream(std::string_view bytes) {
    std::vector<PreviewItem> items;
    bool right = false;
    std::u32string line;
    auto end_line = [&] {
        size_t start = 0;
        do {
            items.push_back({line.substr(start, kColumns), {}, false, right});
            start += kColumns;
        } while (start < line.size());
        line.clear();
    };
    auto byte_at = [&](size_t i) {
        if (i >= bytes.size()) throw std::runtime_error("receipt stream cut short");
        return static_cast<unsigned char>(bytes[i]);
    };
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = byte_at(i);
        if (c == '\n') {
            end_line();
            ++i;
        } else if (c == 0x1B && byte_at(i + 1) == '@') {
            right = false;
            i += 2;
        } else if (c == 0x1B && byte_at(i + 1) == 'a') {
            right = byte_at(i + 2) == 2;
            i += 3;
        } else if (c == 0x1D && (byte_at(i + 1) == 'H' || byte_at(i + 1) == 'w' || byte_at(i + 1) == 'h')) {
            i += 3;
        } else if (c == 0x1D && byte_at(i + 1) == 'V') {
            items.push_back({{}, {}, true, right});
            i += 3;
        } else if (c == 0x1D && byte_at(i + 1) == 'k' && byte_at(i + 2) == 73) {
            const size_t n = byte_at(i + 3);
            if (n < 2 || i + 4 + n > bytes.size()) throw std::runtime_error("barcode data cut short");
            const std::string data(bytes.substr(i + 6, n - 2));  // after the code-set selector
            items.push_back({{}, QImage::fromData(render_barcode_png(data), "PNG"), false, right});
            i += 4 + n;
        } else if (c == 0x1B || c == 0x1D) {
            throw std::runtime_error("unknown printer command");
        } else {
            line.push_back(cp864_character(c));
            ++i;
        }
    }
    if (!line.empty()) end_line();
    return items;
}

}  // namespace

QImage receipt_preview(std::string_view escpos) {
    if (std::string problem = ensure_gui_application(); !problem.empty()) throw std::runtime_error(problem);
    const std::vector<PreviewItem> items = follow_stream(escpos);
    QFont font("Noto Sans Arabic");
    font.setPixelSize(17);
    int height = 2 * kMargin;
    for (const PreviewItem& item : items) height += item.barcode.isNull() ? kCellHeight : item.barcode.height() + 8;

    QImage image(kPaperWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = kMargin;
    for (const PreviewItem& item : items) {
        if (!item.barcode.isNull()) {
            const int x = item.right ? kPaperWidth - kMargin - item.barcode.width() : kMargin;
            painter.drawImage(x, y + 4, item.barcode);
            y += item.barcode.height() + 8;
            continue;
        }
        if (item.cut) {
            painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            painter.drawLine(0, y + kCellHeight / 2, kPaperWidth, y + kCellHeight / 2);
            painter.setPen(Qt::black);
        }
        // One glyph per cell, in the order received: the printer neither shapes nor reorders.
        int x = kMargin + (item.right ? static_cast<int>(kColumns - item.text.size()) * kCellWidth : 0);
        for (char32_t c : item.text) {
            painter.drawText(QRect(x, y, kCellWidth, kCellHeight), Qt::AlignCenter | Qt::TextDontClip, QString::fromUcs4(&c, 1));
            x += kCellWidth;
        }
        y += kCellHeight;
    }
    return image;
}

}  // namespace orvessa::devices
