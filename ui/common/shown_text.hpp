// How stored data reads on screen: names as people typed them (seeded names in the current language), and
// stored UTC times as local times that read left to right in both languages.
#pragma once
#include <QString>
#include <string_view>

namespace orvessa::ui {

// A name the user typed or the program seeded (customers, products, categories, accounts): a seeded name's
// English while English is active, any other name as typed (never transliterated).
QString name_text(std::string_view name);
// A stored sentence (a journal description): in English when it is wholly the program's own wording.
QString sentence_text(std::string_view sentence);

// Dates and times are read left to right in both languages: kept as one left-to-right run inside a line or
// a cell laid out right to left, so "2026-03-15 14:05" never shows as "14:05 2026-03-15".
QString ltr_isolated(const QString& text);
// A stored UTC time ("YYYY-MM-DD HH:MM:SS") as the local "YYYY-MM-DD HH:MM" (other formats by strftime),
// isolated as above; a text that is no such time is shown as it is.
QString local_moment(std::string_view utc_text, const char* format = "%Y-%m-%d %H:%M");
// The text without the isolation marks (for files made from what a screen shows).
QString without_isolation(QString text);

}  // namespace orvessa::ui
