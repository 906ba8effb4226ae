// Keyword rules and the local category and product parsers.
#include "ai/command_rules.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai/assistant_text.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

using Keywords = std::vector<std::string_view>;

// Turns Arabic or English commands into action requests by keywords and simple patterns, without
// asking a model. match_keyword_rule looks for report-like commands in a fixed table and then for
// undo, while parse_locally tries a category request and then a product request. The parsers
// locate a keyword or verb with first_field or phrase_after_verb and take the value next to it
// through a small reader. Successful paths end in request(), which gives them one JSON shape; an
// empty optional means the text was not understood. Nothing is executed here.
struct KeywordRule {
    // One of these found in the text is enough to select the rule.
    Keywords keywords;
    const char* action;
    // Parsed when the rule matches, so malformed text here would show up as an exception at that
    // moment and not at start-up.
    const char* args;  // JSON
    double confidence;
    const char* reply_en;
    const char* reply_ar;
};

// The order of the table matters, because the first matching rule wins. "التسوية البنكية" also
// contains "تسوية", a keyword of the period-close rule, so the bank reconciliation rule has to
// stand before it.
const std::vector<KeywordRule>& keyword_rules() {
    static const std::vector<KeywordRule> rules = {
        {{"reorder", "إعادة طلب", "اعادة طلب", "stockout", "نفاد"}, "reorder_brain",
         R"({"days":30,"target_cover_days":14,"limit":20})", 0.9,
         "I will generate a smart reorder plan for at-risk items.", "سأبني خطة إعادة طلب ذكية للأصناف المهددة بالنفاد."},
        {{"pricing", "تسعير", "السعر الذكي", "dynamic price"}, "dynamic_pricing", R"({"days":30,"limit":20})", 0.88,
         "I will prepare pricing decisions from recent margins and sales.", "سأجهز قرارات تسعير من الهوامش والمبيعات الأخيرة."},
        {{"fraud", "تسرب", "احتيال", "leakage"}, "fraud_guard", R"({"days":30,"limit":20})", 0.9,
         "I will review fraud and leakage alerts.", "سأراجع تنبيهات الاحتيال والتسرب."},
        {{"cashflow", "تدفق نقدي", "سيولة", "90 day", "90 يوم"}, "cashflow_90d", R"({"days_ahead":90,"history_days":180})", 0.9,
         "I will project the cash flow for the next 90 days.", "سأتوقع التدفق النقدي للأيام التسعين القادمة."},
        {{"التسوية البنكية", "bank reconciliation"}, "bank_reconciliation_ai", R"({"limit":20})", 0.9,
         "I will summarise the bank reconciliation sessions.", "سألخص جلسات التسوية البنكية."},
        {{"period close", "إقفال", "اقفال", "تسوية", "reconcile"}, "period_close_ai", R"({"days":30})", 0.86,
         "I will check the readiness for period close.", "سأفحص الجاهزية لإقفال الفترة."},
        {{"kitchen", "مطبخ", "طاولة", "tables"}, "kitchen_optimizer", R"({"limit":50})", 0.84,
         "I will summarise the kitchen tickets and the tables.", "سألخص طلبات المطبخ والطاولات."},
        {{"gift card", "بطاقة هدية", "gift cards", "بطاقات هدايا"}, "gift_cards", R"({"limit":20})", 0.84,
         "I will list the gift cards and their balances.", "سأعرض بطاقات الهدايا وأرصدتها."},
        {{"explain business", "financial health", "health score", "شرح الوضع المالي", "فهم الارقام", "فهم الأرقام",
          "تبسيط المحاسبة", "المحاسب الذكي"},
         "explain_business_health", R"({"days":30})", 0.9, "I will explain the business health in plain words.",
         "سأشرح الوضع المالي بكلمات بسيطة."},
        {{"البنوك", "حسابات بنكية", "bank accounts", "banks center", "bank status"}, "banks_ai", R"({"limit":20})", 0.9,
         "I will summarise the bank accounts.", "سألخص الحسابات البنكية."},
        {{"السندات", "سندات", "vouchers", "financial vouchers"}, "vouchers_ai", R"({"limit":20})", 0.88,
         "I will summarise the financial vouchers.", "سألخص السندات المالية."},
        {{"ربحية المشاريع", "project profitability", "project profit"}, "project_profitability_ai", R"({"limit":20})", 0.88,
         "I will show this month's project profitability.", "سأعرض ربحية المشاريع لهذا الشهر."},
        {{"مشاكل المخزون", "stock anomalies", "negative stock", "zero cost"}, "stock_anomalies_ai", R"({"limit":25})", 0.9,
         "I will look for stock anomalies.", "سأبحث عن مشاكل المخزون."},
        {{"تقادم", "aging", "aging analysis"}, "aging_ai", R"({"limit":20})", 0.88,
         "I will show the customer and supplier aging.", "سأعرض أعمار ديون العملاء والموردين."},
    };
    return rules;
}

// Builds the shape shared by the rules and both parsers. The steps list is empty because a local
// match yields a single action, and raw keeps the text as the user typed it.
Json request(const char* action, Json args, double confidence, const char* reply_en, const char* reply_ar,
             std::string_view raw) {
    return Json{{"action", action},
                {"args", std::move(args)},
                {"steps", Json::array()},
                {"confidence", confidence},
                {"assistant_reply_ar", reply_ar},
                {"assistant_reply_en", reply_en},
                {"raw", std::string(raw)}};
}

// Tests for substrings, not whole words. Arabic needs this, as the article and other prefixes are
// written joined to the word: "التسوية" still matches "تسوية".
bool any_in(std::string_view text, const Keywords& keywords) {
    return std::any_of(keywords.begin(), keywords.end(), [&](std::string_view k) { return contains_folded(text, k); });
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up belong to non-ASCII characters and count as word bytes, so a neighbouring
// Arabic letter prevents a whole-word match just as a Latin one does. The cast matters because
// isalnum is undefined for negative values.
bool is_word_byte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}
// UTF-8 continuation bytes have the form 10xxxxxx. Skipping them keeps a scan from starting inside
// a character.
bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

size_t skip_spaces(std::string_view text, size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

// After a keyword: blanks, then ":" or "=" (required or optional), then blanks. npos when a required sign is missing.
size_t after_separator(std::string_view text, size_t at, bool sign_required) {
    at = skip_spaces(text, at);
    // For "price: 12" this returns the position of the "1".
    if (at < text.size() && (text[at] == ':' || text[at] == '=')) return skip_spaces(text, at + 1);
    return sign_required ? std::string_view::npos : at;
}

// Reads a value at a position; nothing when the value's pattern does not match there.
using ValueReader = std::function<std::optional<std::string>(std::string_view, size_t)>;

std::optional<std::string> read_number(std::string_view text, size_t at) {
    size_t end = at;
    if (end < text.size() && text[end] == '-') ++end;
    size_t digits = end;
    while (end < text.size() && is_digit(text[end])) ++end;
    // A lone minus sign, or no digit at all, is not a number.
    if (end == digits) return std::nullopt;
    // A point or comma belongs to the number only if a digit follows, so "12,5" is read whole
    // while "12, red" gives "12". One separator is accepted and reading stops at a second.
    if (end + 1 < text.size() && (text[end] == '.' || text[end] == ',') && is_digit(text[end + 1])) {
        ++end;
        while (end < text.size() && is_digit(text[end])) ++end;
    }
    return std::string(text.substr(at, end - at));
}

std::optional<std::string> read_code(std::string_view text, size_t at) {
    size_t end = at;
    // Stops at the first blank, comma or non-code character: "A-12/3, blue" gives "A-12/3".
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                 text[end] == '.' || text[end] == '_' || text[end] == '/'))
        ++end;
    if (end == at) return std::nullopt;
    return std::string(text.substr(at, end - at));
}

// Up to the next line break, comma or semicolon; at least one character.
std::optional<std::string> read_phrase(std::string_view text, size_t at) {
    size_t end = text.find_first_of("\n,;", at);
    if (end == std::string_view::npos) end = text.size();
    // Also covers a position at the very end of the text, where nothing is left to read.
    if (end == at) return std::nullopt;
    return std::string(text.substr(at, end - at));
}

// The first match, leftmost, keywords tried in their order at each position: keyword, separator, value.
std::optional<std::string> first_field(std::string_view text, const Keywords& keywords, bool sign_required,
                                       const ValueReader& read) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (!starts_char(text[at])) continue;
        for (std::string_view keyword : keywords) {
            // The window is as long as the keyword, so a result of 0 means the keyword starts
            // exactly here. Near the end of the text the window is shorter and nothing is found.
            if (find_folded(text.substr(at, keyword.size()), keyword) != 0) continue;
            size_t value_at = after_separator(text, at + keyword.size(), sign_required);
            if (value_at == std::string_view::npos) continue;
            // A keyword without a readable value does not end the search. In "sell price 12",
            // "sell" matches first but is followed by "price", which is no number; the later
            // keyword "sell price" then yields 12.
            if (auto value = read(text, value_at)) return value;
        }
    }
    return std::nullopt;
}

// A verb, blanks, then a noun (required or optional) and blanks, then a phrase.
std::optional<std::string> phrase_after_verb(std::string_view text, const Keywords& verbs, const Keywords& nouns,
                                             bool noun_required) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (!starts_char(text[at])) continue;
        for (std::string_view verb : verbs) {
            if (find_folded(text.substr(at, verb.size()), verb) != 0) continue;
            size_t next = at + verb.size();
            // The verb must be a complete word up to a blank, so "address" is not taken as "add".
            if (next >= text.size() || !is_space(text[next])) continue;
            next = skip_spaces(text, next);
            bool took_noun = false;
            for (std::string_view noun : nouns) {
                if (find_folded(text.substr(next, noun.size()), noun) != 0) continue;
                size_t after = next + noun.size();
                // The noun counts only with a blank after it, so a longer word that begins with
                // the noun stays part of the phrase.
                if (after < text.size() && is_space(text[after])) {
                    next = skip_spaces(text, after);
                    took_noun = true;
                    break;
                }
            }
            // With an optional noun, "add coffee" and "add product coffee" both give "coffee".
            // Where it is required, as for categories, a verb alone is not enough.
            if (noun_required && !took_noun) continue;
            if (auto value = read_phrase(text, next)) return value;
        }
    }
    return std::nullopt;
}

// Strips blanks and list or label signs from both ends, so "- coffee |" becomes "coffee"; signs
// inside the name stay.
std::string trim_name(std::string_view text) {
    size_t begin = 0, end = text.size();
    auto trimmed = [](char c) { return is_space(c) || c == '-' || c == ':' || c == '|'; };
    while (begin < end && trimmed(text[begin])) ++begin;
    while (end > begin && trimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Cuts a name at the first whole word that starts another field ("coffee price 12" gives "coffee").
std::string cut_at_field_word(const std::string& name) {
    static const Keywords kFieldWords = {"سعر", "price", "باركود", "barcode", "code", "كمية", "qty", "stock",
                                         "تكلفة", "cost", "وحدة", "unit", "تصنيف", "category"};
    // The full length stands for "no field word found" and leaves the name uncut.
    size_t cut = name.size();
    for (std::string_view word : kFieldWords) {
        // Goes past hits inside longer words. In "costa coffee cost 5" the first "cost" is
        // followed by a letter, so the cut falls at the second one, at offset 13.
        for (size_t at = find_folded(name, word); at != std::string::npos; at = find_folded(name, word, at + 1)) {
            size_t end = at + word.size();
            bool whole = (at == 0 || !is_word_byte(name[at - 1])) && (end >= name.size() || !is_word_byte(name[end]));
            if (whole) {
                // The words are searched in list order, not text order, so the minimum is needed
                // to find the earliest one.
                cut = std::min(cut, at);
                break;
            }
        }
    }
    return name.substr(0, cut);
}

}  // namespace

std::optional<Json> match_keyword_rule(std::string_view raw_text) {
    const std::string text = ascii_lower(trim_text(raw_text));
    // The table is tried before undo, so a report keyword decides when both could apply.
    for (const KeywordRule& rule : keyword_rules())
        if (any_in(text, rule.keywords))
            return request(rule.action, Json::parse(rule.args), rule.confidence, rule.reply_en, rule.reply_ar, raw_text);
    static const Keywords kUndo = {"undo", "تراجع", "رجوع", "undo last", "undo last action"};
    // Undo must be the whole command. A substring test would reverse an action whenever the word
    // turned up in a longer sentence.
    if (std::find(kUndo.begin(), kUndo.end(), text) != kUndo.end())
        return request("undo_last_action", Json::object(), 0.95, "Last reversible Gemini action will be undone.",
                       "سيتم التراجع عن آخر عملية Gemini قابلة للتراجع.", raw_text);
    return std::nullopt;
}

std::optional<Json> parse_category_request(std::string_view raw_text) {
    static const Keywords kTriggers = {"اضف صنف",  "أضف صنف",  "اضافة صنف",  "إضافة صنف",   "اضف تصنيف",
                                       "أضف تصنيف", "اضافة تصنيف", "إضافة تصنيف", "اضف قسم",     "أضف قسم",
                                       "انشئ قسم", "أنشئ قسم", "add category", "create category", "new category"};
    static const Keywords kProductWords = {"سعر", "price", "باركود", "barcode", "كمية", "qty",
                                           "stock", "تكلفة", "cost", "unit", "وحدة"};
    const std::string text(trim_text(raw_text));
    // "صنف" is used for a category here and for a product in parse_product_request. A price,
    // barcode, quantity or similar word marks the text as a product, so it is left to that parser.
    if (!any_in(text, kTriggers) || any_in(text, kProductWords)) return std::nullopt;
    static const Keywords kNouns = {"صنف", "تصنيف", "قسم", "category"};
    static const Keywords kVerbs = {"اضف", "أضف", "اضافة", "إضافة", "انشئ", "أنشئ", "انشاء", "add", "create"};
    // The labelled form comes first and needs a sign, as in "add category: Drinks". Without one,
    // "add category Drinks" is picked up by the verb search on the next line.
    auto phrase = first_field(text, kNouns, true, read_phrase);
    if (!phrase) phrase = phrase_after_verb(text, kVerbs, kNouns, true);
    std::string name = phrase ? trim_name(*phrase) : std::string();
    // A phrase made only of blanks and signs leaves no name, so there is no request.
    if (name.empty()) return std::nullopt;
    return request("add_category", Json{{"name", name}}, 0.9, "Add-category request parsed locally.",
                   "تم فهم طلب إضافة صنف (تصنيف) جديد.", raw_text);
}

// Picks the fields out one by one, in whatever order they were written. "add product coffee price
// 12 cost 8 qty 5" gives the name "coffee", a selling price of 12, a cost of 8 and a stock of 5.
std::optional<Json> parse_product_request(std::string_view raw_text) {
    static const Keywords kTriggers = {"اضف",        "أضف",        "اضافة",       "انشئ",       "أنشئ",
                                       "انشاء",      "صنف جديد",   "منتج جديد",   "add product", "add item",
                                       "create product", "new product", "new item"};
    const std::string text(trim_text(raw_text));
    if (!any_in(text, kTriggers)) return std::nullopt;

    // An explicit label such as "name: coffee" is preferred to the words after the verb, and the
    // sign is required so that a passing mention of the word is not taken as a label.
    auto name_phrase = first_field(text, {"اسم", "اسم الصنف", "اسم المنتج", "name"}, true, read_phrase);
    if (!name_phrase)
        name_phrase = phrase_after_verb(text, {"اضف", "أضف", "اضافة", "انشئ", "أنشئ", "انشاء", "add", "create"},
                                        {"صنف", "منتج", "product", "item"}, false);
    // The phrase runs to the next comma, semicolon or line break and may hold further fields, so
    // it is cut first. Trimming comes second because the cut leaves a blank at the end.
    std::string name = name_phrase ? trim_name(cut_at_field_word(*name_phrase)) : std::string();
    std::string barcode = first_field(text, {"باركود", "barcode", "code"}, false, read_code).value_or("");
    // Keeps "not written" apart from a written 0. The prices turn both into 0, but the quantity
    // needs the difference further down.
    auto number = [&](const Keywords& keywords) {
        auto value = first_field(text, keywords, false, read_number);
        return value ? std::optional<double>(parse_decimal(*value)) : std::nullopt;
    };
    double sell_price = number({"سعر", "سعر بيع", "price", "sell", "selling", "sell price", "selling price"}).value_or(0);
    double cost_price = number({"تكلف", "تكلفة", "cost", "cost price"}).value_or(0);
    std::optional<double> quantity = number({"كمية", "qty", "stock"});
    // Reads free text up to a comma, semicolon or line break: "category drinks, unit box" gives
    // "drinks" and "box".
    auto phrase = [&](const Keywords& keywords) {
        auto value = first_field(text, keywords, false, read_phrase);
        return value ? trim_text(*value) : std::string();
    };
    std::string category = phrase({"تصنيف", "قسم", "صنف", "category"});
    std::string unit = phrase({"وحدة", "unit"});
    bool service = any_in(text, {"خدمي", "خدمة", "service"});

    // A barcode alone is enough to go on; the name is then made from it, as in "Product 123".
    if (name.empty() && barcode.empty()) return std::nullopt;
    if (name.empty()) name = "Product " + barcode;
    Json args = {{"name", name},
                 {"barcode", barcode.empty() ? Json(nullptr) : Json(barcode)},
                 {"sell_price", sell_price},
                 {"cost_price", cost_price}};
    // A quantity goes in only when one was written: an existing product keeps its stock otherwise.
    if (quantity) args["stock_qty"] = *quantity;
    // Blank text is passed on as it is; the add_product action puts its own default in place of a
    // blank unit.
    args["unit"] = unit;
    args["category_name"] = category;
    args["is_service"] = service ? 1 : 0;
    // A request without a selling price gets the lower confidence.
    return request("add_product", std::move(args), sell_price > 0 ? 0.86 : 0.76, "Add-product request parsed locally.",
                   "تم فهم طلب إضافة الصنف محلياً.", raw_text);
}

std::optional<Json> parse_locally(std::string_view text) {
    // Categories go first because the product triggers include bare verbs such as "اضف". In the
    // other order "اضف صنف" with a name would be taken as a new product.
    if (auto category = parse_category_request(text)) return category;
    return parse_product_request(text);
}

}  // namespace orvessa::ai
