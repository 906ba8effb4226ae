// The keyed translation table (key -> Arabic and English) and the shipped translation data.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvessa::i18n {

struct TextPair {
    std::string ar;
    std::string en;
};

using LiteralPairs = std::vector<std::pair<std::string, std::string>>;  // Arabic -> English, in order

class TranslationTable {
public:
    using Entry = std::pair<std::string, TextPair>;

    // A later definition of a key replaces the earlier texts; the key keeps its first place in the order.
    void define(std::string key, TextPair texts);
    const TextPair* find(std::string_view key) const;
    const std::vector<Entry>& entries() const { return m_entries; }  // table order
    size_t size() const { return m_entries.size(); }

private:
    std::vector<Entry> m_entries;
    std::map<std::string, size_t, std::less<>> m_index;
};

// The translation resource: the keyed table and the extra Arabic -> English literals.
struct TranslationData {
    TranslationTable table;
    LiteralPairs extra_literals;
};

// Reads {"blocks": [{key: {"ar": ..., "en": ...}}, ...], "literals": {arabic: english}}; blocks apply in
// order so that a key defined again in a later block ends with the later texts. Throws on a malformed file.
TranslationData parse_translation_data(std::string_view json_text);

// The data shipped inside the program (resources/translations.json), parsed once per process.
const TranslationData& shipped_translations();
std::string_view shipped_translations_json();  // generated at build time

}  // namespace orvessa::i18n
