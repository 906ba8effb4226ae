// The voice button's recogniser slot and the reading of a spoken request.
#include "ui/pos/speech_input.hpp"

#include <QRegularExpression>
#include <QString>
#include <mutex>

namespace orvessa::ui::pos {
namespace {

// The mutex is a function-local static, built on first use, so it is ready even if another static
// initialiser asks for the recogniser.
std::mutex& recognizer_lock() {
    static std::mutex lock;
    return lock;
}
// Hands out a reference to the slot itself, so callers must hold recognizer_lock() while they use
// it.
std::shared_ptr<SpeechRecognizer>& installed() {
    static std::shared_ptr<SpeechRecognizer> recognizer = std::make_shared<NoSpeechRecognizer>();
    return recognizer;
}

double read_number(QString text) { return text.replace(',', '.').toDouble(); }

}  // namespace

// The pointer is copied under the lock, so a caller keeps its recogniser alive even if another is
// installed meanwhile.
std::shared_ptr<SpeechRecognizer> speech_recognizer() {
    std::lock_guard guard(recognizer_lock());
    return installed();
}

// Null puts the default back, so speech_recognizer() never returns null.
void set_speech_recognizer(std::shared_ptr<SpeechRecognizer> recognizer) {
    std::lock_guard guard(recognizer_lock());
    installed() = recognizer ? std::move(recognizer) : std::make_shared<NoSpeechRecognizer>();
}

VoiceRequest parse_voice_request(const std::string& transcript) {
    static const QRegularExpression quantity_phrase(
        R"((?:qty|quantity|count|عدد|كمية)\s*[:=]?\s*(\d+(?:[.,]\d+)?))", QRegularExpression::CaseInsensitiveOption);
    // Whitespace must follow the number, so the 7 of "7up" is not taken as a quantity.
    static const QRegularExpression leading_number(R"(^\s*(\d+(?:[.,]\d+)?)\s+)");
    static const QRegularExpression barcode(R"((?:barcode|باركود)\s*[:=]?\s*(\d{4,}))", QRegularExpression::CaseInsensitiveOption);
    // "to cart" stands before "cart"; the other way round, "to" would be left in the query.
    static const QStringList filler = {"إلى السلة", "الى السلة", "to cart", "للسلة", "اضافة", "إضافة", "اضف", "أضف",
                                       "add", "cart", "حط", "ضع"};
    QString text = QString::fromStdString(transcript).trimmed();
    VoiceRequest request;
    QString rest = text;
    if (auto match = quantity_phrase.match(text); match.hasMatch()) {
        request.quantity = read_number(match.captured(1));
        rest.remove(match.capturedStart(), match.capturedLength());
    } else if (auto lead = leading_number.match(text); lead.hasMatch()) {
        request.quantity = read_number(lead.captured(1));
        rest.remove(lead.capturedStart(), lead.capturedLength());
    }
    // A spoken 0 becomes 0.001; with no number the default of 1 stays.
    request.quantity = std::max(0.001, request.quantity);
    if (auto code = barcode.match(text); code.hasMatch()) {
        request.query = code.captured(1).toStdString();
        return request;
    }
    // "add milk qty 2" has already lost "qty 2"; dropping "add" here leaves "milk".
    for (const QString& word : filler)
        rest.replace(QRegularExpression("(^|\\s)" + QRegularExpression::escape(word) + "(?=\\s|$)",
                                        QRegularExpression::CaseInsensitiveOption),
                     " ");
    request.query = rest.simplified().toStdString();
    return request;
}

}  // namespace orvessa::ui::pos
