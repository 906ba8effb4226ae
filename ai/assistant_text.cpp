// Text helpers of the assistant (see the header).
#include "ai/assistant_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

// Compares names, searches text and reads the values found in commands and model answers. For
// names, decode turns UTF-8 into code points, so that normalize_lookup and similarity count
// letters and not bytes, and append_utf8 writes the folded letters back. Searching stays on bytes,
// because only ASCII letters are folded there. The functions keep no state, and unreadable input
// gives a plain fallback (a replacement character, 0 or an empty object) instead of an exception.
std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the number of bytes that follow: 110 means one, 1110 two,
        // 11110 three. Other bytes from 0x80 up cannot start a character and give -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For a multi-byte character this also catches a sequence cut off by the end of the text,
        // which would otherwise be read past its end. The added 1 keeps the test from firing on a
        // final ASCII byte.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);  // a stray byte stays one character
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For the bytes D8 A3, D8 & 0x1F is 0x18;
        // shifted by six and joined with 0x23 it gives 0x623, the letter "أ".
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

// The inverse of decode: the ranges pick the shortest encoding, so 0x623 becomes D8 A3 again.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_blank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0; }

// Matched characters of a[alo, ahi) and b[blo, bhi): the longest common block, then the same on each side.
size_t matched(const std::u32string& a, size_t alo, size_t ahi, const std::u32string& b, size_t blo, size_t bhi) {
    if (alo >= ahi || blo >= bhi) return 0;
    size_t best = 0, best_i = alo, best_j = blo;
    // previous[k + 1] is the length of the common run ending at a[i - 1] and b[blo + k].
    std::vector<size_t> previous(bhi - blo + 1, 0), current(bhi - blo + 1, 0);
    for (size_t i = alo; i < ahi; ++i) {
        for (size_t j = blo; j < bhi; ++j) {
            // A run grows along the diagonal, from the cell for a[i - 1] and b[j - 1]. Column 0
            // stays 0 as a border, so j == blo needs no special case.
            size_t run = a[i] == b[j] ? previous[j - blo] + 1 : 0;
            current[j - blo + 1] = run;
            // The strict comparison keeps the block found first when several have the same length.
            if (run > best) {
                best = run;
                best_i = i + 1 - run;
                best_j = j + 1 - run;
            }
        }
        std::swap(previous, current);
    }
    if (best == 0) return 0;
    // The parts left and right of the block are matched separately, so matches keep their order in
    // both texts. For "abcd" and "bcde" the block "bcd" counts 3 and the sides add nothing, which
    // makes the similarity 6 / 8 = 0.75.
    return best + matched(a, alo, best_i, b, blo, best_j) + matched(a, best_i + best, ahi, b, best_j + best, bhi);
}

}  // namespace

std::string normalize_lookup(std::string_view text) {
    std::string out;
    bool pending_blank = false;
    for (char32_t c : decode(trim_text(text))) {
        if (c >= 0x064B && c <= 0x065F) continue;  // harakat, shadda, sukun and the other marks
        if (is_blank(c)) {
            // A blank is only remembered here and written before the next kept character. Runs
            // therefore shrink to one space, and none appears at either end.
            pending_blank = !out.empty();
            continue;
        }
        if (c == U'أ' || c == U'إ' || c == U'آ') c = U'ا';
        else if (c == U'ة') c = U'ه';
        else if (c == U'ى') c = U'ي';
        else if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        if (pending_blank) out.push_back(' ');
        pending_blank = false;
        append_utf8(out, c);
    }
    return out;
}

double similarity(std::string_view a, std::string_view b) {
    // Names are short; the cap keeps an odd long text from costing quadratic time.
    constexpr size_t kLongest = 256;
    std::u32string x = decode(a), y = decode(b);
    if (x.size() > kLongest) x.resize(kLongest);
    if (y.size() > kLongest) y.resize(kLongest);
    // Two empty texts count as equal; this also avoids dividing zero by zero below.
    if (x.empty() && y.empty()) return 1.0;
    return 2.0 * static_cast<double>(matched(x, 0, x.size(), y, 0, y.size())) / static_cast<double>(x.size() + y.size());
}

size_t find_folded(std::string_view text, std::string_view needle, size_t from) {
    // An empty needle is found at the starting offset itself, provided that lies within the text.
    if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && fold(text[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool contains_folded(std::string_view text, std::string_view needle) {
    return find_folded(text, needle) != std::string_view::npos;
}

Json extract_json_object(std::string_view answer) {
    auto parsed_object = [](std::string_view candidate) -> std::optional<Json> {
        // With exceptions turned off, malformed JSON comes back as a discarded value, which the
        // next line rejects.
        Json value = Json::parse(candidate.begin(), candidate.end(), nullptr, false);
        if (value.is_discarded() || !value.is_object()) return std::nullopt;
        return value;
    };
    // A fenced block labelled json, in any case.
    for (size_t fence = answer.find("```"); fence != std::string_view::npos; fence = answer.find("```", fence + 3)) {
        size_t label = fence + 3;
        // The label must follow the fence directly; other fences, closing ones included, are
        // passed over.
        if (find_folded(answer.substr(label, 4), "json") != 0) continue;
        size_t body = label + 4;
        size_t close = answer.find("```", body);
        // An unclosed fence ends this search and leaves the answer to the brace search below.
        if (close == std::string_view::npos) break;
        std::string_view inner = answer.substr(body, close - body);
        size_t open_brace = inner.find('{');
        size_t close_brace = inner.rfind('}');
        if (open_brace != std::string_view::npos && close_brace != std::string_view::npos && close_brace > open_brace)
            if (auto value = parsed_object(inner.substr(open_brace, close_brace - open_brace + 1))) return *value;
    }
    // Prose around one object is cut away. Two separate objects give a span that does not parse,
    // and so an empty object.
    size_t first = answer.find('{');
    size_t last = answer.rfind('}');
    if (first != std::string_view::npos && last != std::string_view::npos && last > first)
        if (auto value = parsed_object(answer.substr(first, last - first + 1))) return *value;
    return Json::object();
}

double parse_decimal(std::string_view text) {
    std::string plain(trim_text(text));
    std::replace(plain.begin(), plain.end(), ',', '.');
    double value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // The whole text must be a number: "12 kg" gives 0, and so does "1,234.5", which has two
    // points after the replacement. The finite check rejects "inf" and "nan", which from_chars
    // accepts.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return 0;
    return value;
}

std::string fixed(double value, int places) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    if (result.ec != std::errc()) return "0";
    std::string text(buffer, result.ptr);
    // A tiny negative value rounds to "-0.00" and loses its sign here, while "-0.05" has another
    // digit and keeps it.
    if (text.rfind("-0.", 0) == 0 && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

}  // namespace orvessa::ai
