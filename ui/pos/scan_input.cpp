// The scan input: the buffer and its timing, code processing (cache, catalog, serials, scale layout), the
// search field's submit and the voice button.
#include "ui/pos/scan_input.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

#include "store/catalog/catalog_support.hpp"
#include "store/catalog/weight_barcode.hpp"
#include "store/core/log.hpp"
#include "store/core/store.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/pos/product_grid.hpp"
#include "ui/pos/scan_code.hpp"
#include "ui/pos/speech_input.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

namespace {

constexpr qint64 kScannerGapMs = 50;      // keys closer than this come from a scanner
constexpr qint64 kDuplicateGuardMs = 220;  // the scanner's Enter and the field's submit of one code

// The character a key adds to the scan buffer, or 0.
char scan_character(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Asterisk) return '*';
    if (event->key() == Qt::Key_8 && (event->modifiers() & Qt::ShiftModifier)) return '*';
    QString text = event->text();
    if (text.size() != 1) return 0;
    QChar c = text.at(0);
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f) return static_cast<char>(c.unicode());
    return 0;
}

// What the catalog answers for a code the cache does not hold, in the order the till tries: product, unit or
// variant barcode, serial number, then the scale layout through the PLU.
struct CatalogAnswer {
    Json record;
    double quantity = 1;
    bool weighted = false;
};

CatalogAnswer look_up_in_catalog(Store& store, const Actor& actor, const std::string& code, double quantity) {
    Json hit = store.call(actor, "get_product_by_barcode", Json::array({code}), Json::object());
    if (!hit.is_null()) return {hit, quantity, false};
    hit = store.call(actor, "get_product_by_serial", Json::array({code}), Json::object());
    if (!hit.is_null()) {
        hit["serial_number"] = code;
        return {hit, quantity, false};
    }
    try {
        if (auto scale = decode_weight_barcode(code)) {
            hit = store.call(actor, "get_product_by_plu", Json::array({scale->plu}), Json::object());
            if (!hit.is_null()) return {hit, scale->weight_kg * quantity, true};
        }
    } catch (const std::exception& error) {
        log::debug("SCALE_LOOKUP_ERR", error.what());  // counts as not found
    }
    return {};
}

}  // namespace

ScanInput::ScanInput(PosScreen& till) : QObject(&till), m_till(till) {
    m_key_clock.start();
    m_scan_timer.setSingleShot(true);
    m_scan_timer.setInterval(350);
    connect(&m_scan_timer, &QTimer::timeout, this, &ScanInput::process_scan_buffer_later);
}

void ScanInput::watch(QLineEdit* search) {
    m_search = search;
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::returnPressed, this, &ScanInput::on_search_submitted);
}

void ScanInput::key_arrived() {
    m_scan_timer.stop();
    m_key_ms = m_key_clock.elapsed();
    if (m_previous_key_ms >= 0 && m_key_ms - m_previous_key_ms < kScannerGapMs) m_scanning = true;
}

bool ScanInput::take_key(QKeyEvent* event) {
    m_previous_key_ms = m_key_ms;
    int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        std::string code = trim_text(m_scan_buffer);
        m_scan_buffer.clear();
        bool was_scanning = m_scanning;
        m_scanning = false;
        if (code.empty()) return false;  // the focused control gets its Enter
        // Typed by hand into the search field: the field submits it (as a search when it is no code).
        if (!was_scanning && m_search->hasFocus() && trim_text(utf8(m_search->text())) == code) return false;
        // The answer comes at once from the cache, later (on a worker) from the catalog.
        auto found = std::make_shared<bool>(false);
        handle_barcode(code, false, std::nullopt, [this, found, code, was_scanning](bool hit) {
            *found = hit;
            if (hit) return;  // the field was emptied and the grid shown again
            // No dialog: the cashier only learns that the scanned code is unknown. The scanner's characters
            // also landed in the search field; they are no search, so the grid stays whole for the next scan.
            show_snack(&m_till, pair_text("لم يتم العثور على: ", "Product not found: ") + qs(code), SnackKind::Warning);
            if (was_scanning && m_search->text().contains(qs(code))) {
                m_search->clear();
                ProductGrid& grid = m_till.product_grid();
                if (!trim_text(grid.search_text()).empty()) grid.show_grid();
            }
        });
        // A scanned code is used up here; a typed one may still be the search field's to submit.
        return *found || was_scanning;
    }
    if (char c = scan_character(event)) {
        m_scan_buffer += c;
        m_scan_timer.start();
    }
    return false;  // the focused control still gets its character
}

// A code typed without Enter: taken after a pause.
void ScanInput::process_scan_buffer_later() {
    std::string code = trim_text(m_scan_buffer);
    m_scan_buffer.clear();
    m_scanning = false;
    // Fast typing looked like a scanner and held the search back: the grid now follows the field.
    auto follow_field = [this] { m_till.product_grid().render_search(utf8(m_search->text())); };
    if (code.size() < 4) return follow_field();
    try {
        handle_barcode(code, false, std::nullopt, [follow_field](bool hit) {
            if (!hit) follow_field();  // a found code emptied the field and showed the grid
        });
    } catch (const std::exception& error) {
        log::debug("BARCODE_TIMEOUT_ERR", error.what());
    }
}

bool ScanInput::just_handled(const std::string& code) const {
    return code == m_last_code && m_last_code_clock.isValid() && m_last_code_clock.elapsed() < kDuplicateGuardMs;
}

bool ScanInput::lookup_in_cache(const std::string& code, double quantity) {
    const ProductCache* cache = m_till.product_grid().cache();
    if (!cache) return false;
    const PosProduct* product = cache->by_barcode(code);
    if (!product) return false;
    AddRequest request;
    request.product = pos_product_to_json(*product);
    request.quantity = quantity;
    m_till.add_to_cart(request);
    return true;
}

void ScanInput::handle_barcode(const std::string& text, bool from_search, std::optional<double> manual_quantity,
                               std::function<void(bool)> done) {
    auto finish = [this, from_search, done](bool found) {
        if (found) {
            m_search->clear();
            // A grid still filtered by an earlier search (an unknown code, say) shows everything again.
            ProductGrid& grid = m_till.product_grid();
            if (from_search || !trim_text(grid.search_text()).empty()) grid.show_grid();
        }
        if (done) done(found);
    };
    std::string trimmed = trim_text(text);
    if (trimmed.empty()) return finish(false);
    if (just_handled(trimmed)) {
        if (done) done(true);
        return;
    }
    m_last_code = trimmed;
    m_last_code_clock.start();
    auto parsed = parse_scanned_text(trimmed, manual_quantity);
    if (!parsed) return finish(false);
    if (lookup_in_cache(parsed->code, parsed->quantity)) return finish(true);

    Store* store = m_till.context().db;
    Actor actor = m_till.context().actor();
    std::string code = parsed->code;
    double quantity = parsed->quantity;
    run_in_background(this, [this, store, actor, code, quantity, finish]() -> std::function<void()> {
        CatalogAnswer answer;
        std::string failure;
        try {
            answer = look_up_in_catalog(*store, actor, code, quantity);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        return [this, answer, failure, finish] {
            if (!failure.empty()) {
                show_snack(&m_till, qs("فشل الإضافة: " + failure), SnackKind::Failure);
                return finish(false);
            }
            if (answer.record.is_null()) return finish(false);
            AddRequest request;
            request.product = answer.record;
            request.quantity = answer.quantity;
            request.weighted = answer.weighted;
            m_till.add_to_cart(request);
            finish(true);
        };
    });
}

void ScanInput::on_search_submitted() {
    std::string text = trim_text(utf8(m_search->text()));
    if (text.empty()) return m_till.product_grid().show_grid();
    if (m_scanning) return;
    if (just_handled(text)) return;
    handle_barcode(text, true, std::nullopt, [this, text](bool found) {
        if (!found) m_till.product_grid().show_grid(text);
    });
}

bool ScanInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::FocusOut) m_scanning = false;
    return QObject::eventFilter(watched, event);
}

void ScanInput::voice_command() {
    if (!m_till.settings().voice_enabled) {
        show_snack(&m_till, pair_text("فعّل الإدخال الصوتي من الإعدادات", "Enable voice input from settings"),
                   SnackKind::Warning);
        return;
    }
    std::shared_ptr<SpeechRecognizer> recognizer = speech_recognizer();
    if (!recognizer || !recognizer->available()) {
        show_snack(&m_till, pair_text("مكونات التعرف على الصوت غير مثبتة", "Speech recognition components are not installed"),
                   SnackKind::Failure);
        return;
    }
    show_snack(&m_till, pair_text("تكلم الآن لإضافة الصنف للسلة...", "Speak now to add product to cart..."), SnackKind::Info);
    std::string tag = m_till.context().language == "ar" ? "ar-PS" : "en-US";
    run_in_background(this, [this, recognizer, tag]() -> std::function<void()> {
        SpeechResult heard = recognizer->listen(tag);
        return [this, heard] {
            if (!heard.text) {
                show_snack(&m_till, pair_text("لم يتم التقاط صوت", "No voice detected"), SnackKind::Warning);
                return;
            }
            VoiceRequest request = parse_voice_request(*heard.text);
            if (request.query.empty()) {
                show_snack(&m_till, pair_text("لم أفهم اسم المنتج", "Could not detect product name"), SnackKind::Warning);
                return;
            }
            const PosProduct* found = nullptr;
            if (const ProductCache* cache = m_till.product_grid().cache()) {
                bool digits = request.query.find_first_not_of("0123456789") == std::string::npos;
                if (digits) found = cache->by_barcode(request.query);
                std::string wanted = lower_text(request.query);
                for (size_t i = 0; !found && i < cache->size(); ++i)
                    if (cache->lower_name(i) == wanted) found = &cache->products()[i];
                for (size_t i = 0; !found && i < cache->size(); ++i)
                    if (cache->lower_name(i).find(wanted) != std::string::npos) found = &cache->products()[i];
            }
            AddRequest add;
            add.quantity = request.quantity;
            if (found) {
                add.product = pos_product_to_json(*found);
            } else {
                PosProductQuery query;
                query.search_text = request.query;
                query.limit = 1;
                WindowContext& context = m_till.context();
                auto rows = pos_products_light(*context.db, context.actor(), query);
                if (rows.empty()) {
                    show_snack(&m_till, pair_text("لم يتم العثور على: ", "Product not found: ") + qs(request.query),
                               SnackKind::Warning);
                    return;
                }
                add.product = pos_product_to_json(rows.front());
            }
            m_till.add_to_cart(add);
        };
    });
}

}  // namespace orvessa::ui::pos
