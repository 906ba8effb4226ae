// Shaping and visual reordering through FriBidi.
#include "devices/printing/printer_arabic.hpp"

#include <fribidi.h>

#include <vector>

#include "i18n/arabic_text.hpp"

namespace orvessa::devices {

std::string shape_for_printer(std::string_view utf8_line) {
    if (!i18n::contains_arabic(utf8_line)) return std::string(utf8_line);
    const std::string text(utf8_line);
    std::vector<FriBidiChar> logical(text.size() + 1);
    const FriBidiStrIndex length = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, text.data(),
                                                              static_cast<FriBidiStrIndex>(text.size()), logical.data());
    std::vector<FriBidiChar> visual(static_cast<size_t>(length) + 1);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_log2vis(logical.data(), length, &direction, visual.data(), nullptr, nullptr, nullptr))
        return text;
    // A lam-alef ligature leaves a zero-width filler where its alef was; the printer would show it.
    std::vector<FriBidiChar> kept;
    kept.reserve(static_cast<size_t>(length));
    for (FriBidiStrIndex i = 0; i < length; ++i)
        if (visual[i] != 0xFEFF) kept.push_back(visual[i]);
    std::string out(kept.size() * 4 + 1, '\0');
    const FriBidiStrIndex bytes = fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, kept.data(),
                                                             static_cast<FriBidiStrIndex>(kept.size()), out.data());
    out.resize(static_cast<size_t>(bytes));
    return out;
}

}  // namespace orvessa::devices
