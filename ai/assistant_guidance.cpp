// The assistant's proactive alerts, training texts and purchase image reading.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include "ai/action_context.hpp"
#include "ai/assistant_service.hpp"
#include "ai/assistant_settings.hpp"
#include "ai/assistant_text.hpp"
#include "ai/model_client.hpp"
#include "ai/prompts.hpp"
#include "ai/purchase_documents.hpp"
#include "store/core/errors.hpp"
#include "store/core/row_values.hpp"
#include "store/core/store.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

constexpr size_t kLargestImage = 15 * 1024 * 1024;  // what the web API takes inline


std::string base64(const std::string& bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

}  // namespace

Json AssistantService::get_proactive_alerts(const AssistantUser& user, int limit) {
    AssistantSettings settings = AssistantSettings::read(m_store);
    ActionContext context{m_store, user, settings, {}};
    Json alerts = Json::array();
    std::string health_status;
    // Each check stands alone: one the user may not run, or that fails, is skipped.
    try {
        health_status = text_of(context.call("get_accounting_live_health"), "status");
        if (health_status == "critical" || health_status == "warning")
            alerts.push_back(Json{{"key", "acc_live_" + health_status},
                                  {"level", health_status},
                                  {"message", context.say("Accounting alert: there is an issue that needs immediate review in accounting.",
                                                          "تنبيه محاسبي: توجد مشكلة تحتاج مراجعة فورية في المحاسبة.")}});
    } catch (const std::exception&) {
    }
    try {
        Json low = rows_of(context.call("get_low_stock_products", Json{{"limit", 5}}));
        if (!low.empty()) {
            std::string n = std::to_string(low.size());
            alerts.push_back(Json{{"key", "low_stock_" + n},
                                  {"level", "warning"},
                                  {"message", context.say("Inventory alert: " + n + " products are low in stock.",
                                                          "تنبيه مخزون: " + n + " منتجات منخفضة المخزون.")}});
        }
    } catch (const std::exception&) {
    }
    try {
        Json fraud = rows_of(context.call("get_fraud_leakage_alerts", Json{{"days", 14}, {"limit", 5}}));
        Json high = Json::array();
        for (const Json& alert : fraud)
            if (text_of(alert, "severity") == "high") high.push_back(alert);
        if (!high.empty()) {
            auto very_high = std::count_if(high.begin(), high.end(), [](const Json& a) { return number_of(a, "score") >= 90; });
            bool critical = very_high >= 3 || (health_status == "critical" && very_high >= 1);
            std::string n = std::to_string(high.size());
            alerts.push_back(Json{{"key", "fraud_high_" + n},
                                  {"level", critical ? "critical" : "warning"},
                                  {"message", context.say("Risk alert: " + n + " high fraud/leakage alerts need review.",
                                                          "تنبيه مخاطر: " + n + " تنبيهات احتيال/تسرب عالية تحتاج مراجعة.")}});
        }
    } catch (const std::exception&) {
    }
    try {
        Json plan = context.call("get_autonomous_cashflow_commander", Json{{"days_ahead", 30}, {"history_days", 90}, {"priority_limit", 5}});
        Json summary = plan.value("summary", Json::object());
        double minimum = number_of(summary, "projected_min_balance");
        if (minimum < 0) {
            bool critical = number_of(summary, "critical_days_count") >= 3 || minimum <= -5000;
            alerts.push_back(Json{{"key", "cashflow_negative_projection"},
                                  {"level", critical ? "critical" : "warning"},
                                  {"message", context.say("Liquidity alert: projected minimum cash is negative (" + fixed(minimum) + ").",
                                                          "تنبيه سيولة: الحد الأدنى المتوقع للنقد سالب (" + fixed(minimum) + ").")}});
        }
    } catch (const std::exception&) {
    }
    try {
        Json rows = m_store.execute_query(
            "SELECT COUNT(*) AS c FROM invoices WHERE COALESCE(is_posted, 1) = 0 AND status = 'draft'", Json::array());
        if (rows.is_object() && rows.contains("data")) rows = rows["data"];
        int64_t drafts = rows.is_array() && !rows.empty() ? static_cast<int64_t>(number_of(rows[0], "c")) : 0;
        if (drafts > 0) {
            std::string c = std::to_string(drafts);
            alerts.push_back(Json{{"key", "draft_invoices_" + c},
                                  {"level", "info"},
                                  {"message", context.say("There are " + c + " unposted draft invoices.", "توجد " + c + " فواتير مسودة غير مرحلة.")}});
        }
    } catch (const std::exception&) {
    }
    size_t keep = static_cast<size_t>(std::max(1, limit));
    if (alerts.size() > keep) alerts.erase(alerts.begin() + static_cast<std::ptrdiff_t>(keep), alerts.end());
    return alerts;
}

std::string AssistantService::get_training_brief(const std::string& raw_section) {
    const bool ar = AssistantSettings::read(m_store).arabic();
    std::string section = ascii_lower(trim_text(raw_section));
    if (section == "pos" || section == "نقطة البيع")
        return ar ? "تدريب نقطة البيع: 1) ابحث عن المنتج 2) أضفه إلى السلة 3) اختر العميل للبيع الآجل 4) راجع الضريبة والإجمالي 5) ادفع وأنهِ العملية."
                  : "POS training: 1) Search product 2) Add to cart 3) Select customer for credit 4) Review tax/total 5) Pay and finish.";
    if (section == "purchases" || section == "المشتريات")
        return ar ? "تدريب المشتريات: 1) اختر المورد 2) أضف الأصناف والكميات 3) راجع أسعار الشراء 4) حدد الدفع نقداً أو آجلاً 5) احفظ الفاتورة وتحقق من المخزون."
                  : "Purchases training: 1) Choose the supplier 2) Add items and quantities 3) Review cost prices 4) Choose cash or credit 5) Save and check the stock.";
    if (section == "inventory" || section == "المخزون")
        return ar ? "تدريب المخزون: 1) راقب الأصناف المنخفضة 2) سجّل التسويات بسبب واضح 3) راجع الحركات 4) نفّذ الجرد الدوري 5) تابع خطة إعادة الطلب."
                  : "Inventory training: 1) Watch low-stock items 2) Record adjustments with a clear reason 3) Review movements 4) Count stock regularly 5) Follow the reorder plan.";
    return ar ? "أوامر سريعة: \"أضف منتج قهوة سعر 12 باركود 123\"، \"أضف تصنيف: مشروبات\"، \"ملخص مبيعات اليوم\"، \"خطة إعادة طلب\"، \"تدفق نقدي 90 يوم\"، \"تراجع\"."
              : "Quick commands: \"add product coffee price 12 barcode 123\", \"add category: drinks\", \"today's sales summary\", \"reorder plan\", \"cashflow 90 days\", \"undo\".";
}

std::string AssistantService::get_full_training_program() {
    const bool ar = AssistantSettings::read(m_store).arabic();
    if (ar)
        return "برنامج تدريب Orvesa POS الشامل:\n"
               "1) نقطة البيع: البحث والسلة والدفع والإيصال.\n"
               "2) المنتجات والتصنيفات: الإضافة والتعديل والباركود.\n"
               "3) المخزون: الحركات والتسويات والجرد.\n"
               "4) المشتريات: فواتير الموردين واستيراد صورة الفاتورة.\n"
               "5) العملاء والموردون: الأرصدة وكشوف الحساب والتحصيل.\n"
               "6) المحاسبة: القيود وميزان المراجعة والقوائم المالية.\n"
               "7) العروض: الخصومات والباقات.\n"
               "8) وضع المطعم: الطاولات وطلبات المطبخ.\n"
               "9) الإعدادات: المستخدمون والصلاحيات والطابعات.\n"
               "10) المساعد الذكي: الأوامر والمعاينة والتنفيذ والتراجع.";
    return "Orvesa POS Full Training Program:\n"
           "1) POS: search, cart, payment and receipt.\n"
           "2) Products and categories: adding, editing and barcodes.\n"
           "3) Inventory: movements, adjustments and stock counts.\n"
           "4) Purchases: supplier invoices and importing an invoice photo.\n"
           "5) Customers and suppliers: balances, statements and collections.\n"
           "6) Accounting: entries, trial balance and financial statements.\n"
           "7) Promotions: discounts and bundles.\n"
           "8) Restaurant mode: tables and kitchen tickets.\n"
           "9) Settings: users, permissions and printers.\n"
           "10) AI assistant: commands, preview, execute and undo.";
}

Json AssistantService::analyze_purchase_document_image(const std::string& image_path, const std::string& supplier_name) {
    AssistantSettings settings = AssistantSettings::read(m_store);
    std::ifstream file(image_path, std::ios::binary);
    if (!file)
        throw UserError("image_unreadable", settings.arabic() ? "تعذر قراءة ملف الصورة: " + image_path : "The image file cannot be read: " + image_path);
    std::string bytes;
    bytes.reserve(1024 * 1024);
    char chunk[65536];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.append(chunk, static_cast<size_t>(file.gcount()));
        if (bytes.size() > kLargestImage)
            throw UserError("image_too_large", settings.arabic() ? "الصورة أكبر من 15 ميغابايت." : "The image is larger than 15 MB.");
    }
    std::string answer = m_model->generate(purchase_image_prompt(trim_text(supplier_name)), ModelImage{image_mime_type(image_path), base64(bytes)});
    Json analysis = normalize_purchase_analysis(extract_json_object(answer), settings);
    analysis["image_path"] = image_path;
    analysis["raw_response"] = answer;
    return analysis;
}

Json AssistantService::apply_purchase_document_analysis(const Json& analysis, const AssistantUser& user, int64_t branch_id,
                                                        bool auto_create_supplier, bool auto_create_products) {
    AssistantSettings settings = AssistantSettings::read(m_store);
    ActionContext context{m_store, user, settings, {}};
    return book_purchase_analysis(context, analysis, PurchaseBooking{branch_id, auto_create_supplier, auto_create_products});
}

}  // namespace orvessa::ai
