// Keyed and literal translation.
#include "i18n/translate.hpp"

#include "i18n/arabic_text.hpp"
#include "i18n/language.hpp"

namespace orvessa::i18n {

std::string key_to_words(std::string_view key) {
    std::string spaced(key);
    for (char& c : spaced) {
        if (c == '_') c = ' ';
    }
    std::string words = trim(spaced);
    bool word_start = true;
    for (char& c : words) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            c = word_start ? static_cast<char>(c & ~0x20) : static_cast<char>(c | 0x20);
        }
        word_start = c == ' ';
    }
    return words;
}

std::string translate_key(const TranslationTable& table, std::string_view key, bool english,
                          const std::function<std::string(std::string_view)>& literal) {
    if (const TextPair* texts = table.find(key)) {
        const std::string& current = english ? texts->en : texts->ar;
        if (!current.empty()) return current;
        return texts->ar.empty() ? texts->en : texts->ar;
    }
    if (english) {
        if (contains_arabic(key)) return literal(key);
        if (key.find('_') != std::string_view::npos) return key_to_words(key);
    }
    return std::string(key);
}

namespace {

// Every known Arabic phrase of the text replaced by its English, longest phrases first.
std::string replace_phrases(const LiteralMap& map, std::string_view text) {
    std::string result(text);
    for (const auto* entry : map.longest_first()) {
        const std::string& arabic = entry->first;
        for (size_t at = result.find(arabic); at != std::string::npos; at = result.find(arabic, at)) {
            result.replace(at, arabic.size(), entry->second);
            at += entry->second.size();
        }
    }
    return result;
}

}  // namespace

std::string translate_literal(const LiteralMap& map, std::string_view text) {
    if (!contains_arabic(text)) return std::string(text);
    if (const std::string* exact = map.find(text)) return *exact;
    std::string result = replace_phrases(map, text);
    if (contains_arabic(result)) result = collapse_whitespace(transliterate(result));
    return result;
}

std::string translate_name(const LiteralMap& map, std::string_view text) {
    if (!contains_arabic(text)) return std::string(text);
    const std::string* exact = map.find(trim(text));
    return exact ? *exact : std::string(text);
}

std::string translate_sentence(const LiteralMap& map, std::string_view text) {
    if (!contains_arabic(text)) return std::string(text);
    if (const std::string* exact = map.find(trim(text))) return *exact;
    std::string result = replace_phrases(map, text);
    return contains_arabic(result) ? std::string(text) : result;
}

std::string t(std::string_view key) {
    return translate_key(shipped_translations().table, key, is_english(), [](std::string_view text) { return tr(text); });
}

std::string tr(std::string_view text) {
    if (!is_english()) return std::string(text);
    return translate_literal(literal_map(), text);
}

std::string tr_name(std::string_view text) {
    if (!is_english()) return std::string(text);
    return translate_name(literal_map(), text);
}

std::string tr_sentence(std::string_view text) {
    if (!is_english()) return std::string(text);
    return translate_sentence(literal_map(), text);
}

}  // namespace orvessa::i18n
