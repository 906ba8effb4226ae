// Building the literal map and reading the optional literal file.
#include "i18n/literal_map.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "i18n/arabic_text.hpp"
#include "i18n/resource_path.hpp"

namespace orvessa::i18n {

LiteralMap::LiteralMap(LiteralPairs entries) : m_entries(std::move(entries)) {
    std::vector<std::pair<size_t, const std::pair<std::string, std::string>*>> sized;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_index.emplace(m_entries[i].first, i);
        sized.emplace_back(code_point_count(m_entries[i].first), &m_entries[i]);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [length, entry] : sized) m_longest_first.push_back(entry);
}

const std::string* LiteralMap::find(std::string_view arabic) const {
    auto found = m_index.find(arabic);
    return found == m_index.end() ? nullptr : &m_entries[found->second].second;
}

LiteralMap build_literal_map(const TranslationTable& table, const LiteralPairs& extras, const LiteralPairs& file_entries) {
    LiteralPairs ordered;
    std::map<std::string, size_t, std::less<>> position;
    auto put = [&](const std::string& arabic, const std::string& english, bool replace) {
        auto found = position.find(arabic);
        if (found == position.end()) {
            position.emplace(arabic, ordered.size());
            ordered.emplace_back(arabic, english);
        } else if (replace) {
            ordered[found->second].second = english;
        }
    };
    for (const auto& [key, texts] : table.entries()) {
        if (!texts.ar.empty() && !texts.en.empty()) put(texts.ar, texts.en, false);
    }
    for (const auto& [arabic, english] : extras) put(arabic, english, true);
    for (const auto& [arabic, english] : file_entries) put(arabic, english, false);
    return LiteralMap(std::move(ordered));
}

std::string normalize_literal(std::string_view text) {
    std::string value = trim(text);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = trim(std::string_view(value).substr(1, value.size() - 2));
    }
    return value;
}

LiteralPairs read_literal_file(const std::filesystem::path& path) {
    LiteralPairs entries;
    std::ifstream in(path, std::ios::binary);
    if (!in) return entries;
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto document = nlohmann::ordered_json::parse(buffer.str(), nullptr, false);
    if (!document.is_object()) return entries;
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) continue;
        std::string arabic = normalize_literal(key);
        std::string english = normalize_literal(value.get<std::string>());
        if (!arabic.empty() && !english.empty()) entries.emplace_back(std::move(arabic), std::move(english));
    }
    return entries;
}

const LiteralMap& literal_map() {
    static const LiteralMap map = [] {
        const TranslationData& data = shipped_translations();
        return build_literal_map(data.table, data.extra_literals, read_literal_file(find_resource(kLiteralFileName)));
    }();
    return map;
}

}  // namespace orvessa::i18n
