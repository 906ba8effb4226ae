// Keyed translation table and the parsing of the translation resource.
#include "i18n/translation_table.hpp"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvessa::i18n {

void TranslationTable::define(std::string key, TextPair texts) {
    auto found = m_index.find(key);
    if (found != m_index.end()) {
        m_entries[found->second].second = std::move(texts);
        return;
    }
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(texts));
}

const TextPair* TranslationTable::find(std::string_view key) const {
    auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : &m_entries[found->second].second;
}

namespace {

std::string text_field(const nlohmann::ordered_json& texts, const char* language, const std::string& key) {
    auto field = texts.find(language);
    if (field == texts.end() || field->is_null()) return {};
    if (!field->is_string()) throw std::runtime_error("translation '" + key + "': " + language + " is not a text");
    return field->get<std::string>();
}

}  // namespace

TranslationData parse_translation_data(std::string_view json_text) {
    auto document = nlohmann::ordered_json::parse(json_text);
    TranslationData data;
    for (const auto& block : document.at("blocks")) {
        if (!block.is_object()) throw std::runtime_error("translation block is not an object");
        for (const auto& [key, texts] : block.items()) {
            if (!texts.is_object()) throw std::runtime_error("translation '" + key + "' is not an object");
            data.table.define(key, {text_field(texts, "ar", key), text_field(texts, "en", key)});
        }
    }
    auto literals = document.find("literals");
    if (literals != document.end()) {
        for (const auto& [arabic, english] : literals->items()) {
            if (!english.is_string()) throw std::runtime_error("literal '" + arabic + "' is not a text");
            data.extra_literals.emplace_back(arabic, english.get<std::string>());
        }
    }
    return data;
}

const TranslationData& shipped_translations() {
    static const TranslationData data = parse_translation_data(shipped_translations_json());
    return data;
}

}  // namespace orvessa::i18n
