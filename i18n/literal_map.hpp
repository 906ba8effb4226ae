// The literal map (Arabic text -> English) that `tr` uses, and the optional literal file.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/translation_table.hpp"

namespace orvessa::i18n {

class LiteralMap {
public:
    // Entries in map order; an Arabic text appears once.
    explicit LiteralMap(LiteralPairs entries);

    const std::string* find(std::string_view arabic) const;
    size_t size() const { return m_entries.size(); }
    // The entries from the longest Arabic text to the shortest (in characters); equal lengths keep map order.
    const std::vector<const std::pair<std::string, std::string>*>& longest_first() const { return m_longest_first; }

private:
    LiteralPairs m_entries;
    std::map<std::string, size_t, std::less<>> m_index;
    std::vector<const std::pair<std::string, std::string>*> m_longest_first;
};

// Table entries whose texts are both non-empty (the first key wins when two share an Arabic text), then
// the extra literals (replacing earlier mappings), then the file's entries for texts not mapped yet.
LiteralMap build_literal_map(const TranslationTable& table, const LiteralPairs& extras, const LiteralPairs& file_entries);

// Trims, removes one pair of matching surrounding quotes (' or "), trims again.
std::string normalize_literal(std::string_view text);

// The entries of a literal file (a JSON object of Arabic -> English), normalised, without empty keys or
// values. A missing, unreadable or malformed file gives no entries.
LiteralPairs read_literal_file(const std::filesystem::path& path);

inline constexpr const char* kLiteralFileName = "literal_translations_ar_en.json";

// The process literal map, built on first use from the shipped data and the optional literal file.
const LiteralMap& literal_map();

}  // namespace orvessa::i18n
