// The till's input: the scan buffer and key timing that tell a scanner from a person, the function keys,
// code processing (cache, catalog, serials, scale layout), the search field and the voice button.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "store/catalog/catalog_support.hpp"
#include "store/catalog/weight_barcode.hpp"
#include "store/core/store.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/pos/scan_code.hpp"
#include "ui/pos/speech_input.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {

using namespace pos;

namespace {

constexpr qint64 kScannerGapMs = 50;      // keys closer than this come from a scanner
constexpr qint64 kDuplicateGuardMs = 220;  // the scanner's Enter and the field's submit of one code
constexpr qint64 kSearchRenderGapMs = 120;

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

bool PosScreen::handle_keyboard(QKeyEvent* event) {
    int key = event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers();
    bool function_key = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    if (function_key && request_checkout(CheckoutAction::PaymentShortcut, key)) return true;
    if (modifiers & Qt::AltModifier) {
        if (key == Qt::Key_0) {
            select_category({});
        } else if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            size_t index = static_cast<size_t>(key - Qt::Key_1);
            if (index < m_categories.size())
                select_category({CategorySelection::Category,
                                 static_cast<int64_t>(commerce::row_number(m_categories[index], "id"))});
        }
        return true;
    }
    if ((modifiers & Qt::ControlModifier) && key == Qt::Key_F) {
        m_search->setFocus();
        m_search->selectAll();
        return true;
    }
    m_scan_timer.stop();
    qint64 now = m_key_clock.elapsed();
    if (m_previous_key_ms >= 0 && now - m_previous_key_ms < kScannerGapMs) m_scanning = true;
    switch (key) {
        case Qt::Key_F12:
        case Qt::Key_F11: request_checkout(CheckoutAction::Pay); return true;
        case Qt::Key_F10: request_checkout(CheckoutAction::FastCash); return true;
        case Qt::Key_F4: open_customer_chooser(); return true;
        case Qt::Key_F3: request_checkout(CheckoutAction::SaveQuotation); return true;
        case Qt::Key_Escape: clear_cart(); return true;
        default: break;
    }
    m_previous_key_ms = now;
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
        handle_barcode(code, false, std::nullopt, [this, found, code](bool hit) {
            *found = hit;
            if (hit) {
                m_search->clear();
            } else {
                // No dialog: the cashier only learns that the scanned code is unknown.
                snack(pair_text("لم يتم العثور على: ", "Product not found: ") + qs(code), static_cast<int>(SnackKind::Warning));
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
void PosScreen::process_scan_buffer_later() {
    std::string code = trim_text(m_scan_buffer);
    m_scan_buffer.clear();
    m_scanning = false;
    if (code.size() < 4) return;
    try {
        handle_barcode(code, false, std::nullopt, [this](bool hit) {
            if (hit) m_search->clear();
        });
    } catch (const std::exception& error) {
        log::debug("BARCODE_TIMEOUT_ERR", error.what());
    }
}

bool PosScreen::lookup_in_cache(const std::string& code, double quantity) {
    if (!m_cache) return false;
    const PosProduct* product = m_cache->by_barcode(code);
    if (!product) return false;
    AddRequest request;
    request.product = pos_product_to_json(*product);
    request.quantity = quantity;
    add_to_cart(request);
    return true;
}

void PosScreen::add_found(const Json& record, double quantity, bool weighted) {
    AddRequest request;
    request.product = record;
    request.quantity = quantity;
    request.weighted = weighted;
    add_to_cart(request);
}

void PosScreen::handle_barcode(const std::string& text, bool from_search, std::optional<double> manual_quantity,
                                 std::function<void(bool)> done) {
    auto finish = [this, from_search, done](bool found) {
        if (found) {
            m_search->clear();
            if (from_search) show_grid();
        }
        if (done) done(found);
    };
    std::string trimmed = trim_text(text);
    if (trimmed.empty()) return finish(false);
    if (trimmed == m_last_code && m_last_code_clock.isValid() && m_last_code_clock.elapsed() < kDuplicateGuardMs) {
        if (done) done(true);
        return;
    }
    m_last_code = trimmed;
    m_last_code_clock.start();
    auto parsed = parse_scanned_text(trimmed, manual_quantity);
    if (!parsed) return finish(false);
    if (lookup_in_cache(parsed->code, parsed->quantity)) return finish(true);

    Store* store = m_context.db;
    Actor actor = m_context.actor();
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
                snack(qs("فشل الإضافة: " + failure), static_cast<int>(SnackKind::Failure));
                return finish(false);
            }
            if (answer.record.is_null()) return finish(false);
            add_found(answer.record, answer.quantity, answer.weighted);
            finish(true);
        };
    });
}

void PosScreen::on_search_changed(const QString& text) {
    if (m_scanning) return;
    std::string value = trim_text(utf8(text));
    if (!value.empty() && QString::fromStdString(value).size() < 2) return;
    if (m_last_search_render.isValid() && m_last_search_render.elapsed() < kSearchRenderGapMs) return;
    m_last_search_render.start();
    show_grid(value);
}

void PosScreen::on_search_submitted() {
    std::string text = trim_text(utf8(m_search->text()));
    if (text.empty()) return show_grid();
    if (m_scanning) return;
    if (text == m_last_code && m_last_code_clock.isValid() && m_last_code_clock.elapsed() < kDuplicateGuardMs) return;
    handle_barcode(text, true, std::nullopt, [this, text](bool found) {
        if (!found) show_grid(text);
    });
}

bool PosScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::FocusOut) m_scanning = false;
    return Screen::eventFilter(watched, event);
}

void PosScreen::voice_command() {
    if (!m_settings.voice_enabled) {
        snack(pair_text("فعّل الإدخال الصوتي من الإعدادات", "Enable voice input from settings"), static_cast<int>(SnackKind::Warning));
        return;
    }
    std::shared_ptr<SpeechRecognizer> recognizer = speech_recognizer();
    if (!recognizer || !recognizer->available()) {
        snack(pair_text("مكونات التعرف على الصوت غير مثبتة", "Speech recognition components are not installed"),
              static_cast<int>(SnackKind::Failure));
        return;
    }
    snack(pair_text("تكلم الآن لإضافة الصنف للسلة...", "Speak now to add product to cart..."), static_cast<int>(SnackKind::Info));
    std::string tag = m_context.language == "ar" ? "ar-PS" : "en-US";
    run_in_background(this, [this, recognizer, tag]() -> std::function<void()> {
        SpeechResult heard = recognizer->listen(tag);
        return [this, heard] {
            if (!heard.text) {
                snack(pair_text("لم يتم التقاط صوت", "No voice detected"), static_cast<int>(SnackKind::Warning));
                return;
            }
            VoiceRequest request = parse_voice_request(*heard.text);
            if (request.query.empty()) {
                snack(pair_text("لم أفهم اسم المنتج", "Could not detect product name"), static_cast<int>(SnackKind::Warning));
                return;
            }
            const PosProduct* found = nullptr;
            if (m_cache) {
                bool digits = request.query.find_first_not_of("0123456789") == std::string::npos;
                if (digits) found = m_cache->by_barcode(request.query);
                std::string wanted = lower_text(request.query);
                for (size_t i = 0; !found && i < m_cache->size(); ++i)
                    if (m_cache->lower_name(i) == wanted) found = &m_cache->products()[i];
                for (size_t i = 0; !found && i < m_cache->size(); ++i)
                    if (m_cache->lower_name(i).find(wanted) != std::string::npos) found = &m_cache->products()[i];
            }
            AddRequest add;
            add.quantity = request.quantity;
            if (found) {
                add.product = pos_product_to_json(*found);
            } else {
                PosProductQuery query;
                query.search_text = request.query;
                query.limit = 1;
                auto rows = pos_products_light(*m_context.db, m_context.actor(), query);
                if (rows.empty()) {
                    snack(pair_text("لم يتم العثور على: ", "Product not found: ") + qs(request.query),
                          static_cast<int>(SnackKind::Warning));
                    return;
                }
                add.product = pos_product_to_json(rows.front());
            }
            add_to_cart(add);
        };
    });
}

}  // namespace orvessa::ui::pos
