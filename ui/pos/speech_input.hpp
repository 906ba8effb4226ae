// Speech to text for the till's voice button. The program ships no recogniser: the default one says so
// honestly, and a real one can be installed without touching the screen.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace orvessa::ui::pos {

struct SpeechResult {
    bool available = false;          // false: no recogniser is installed
    std::optional<std::string> text;  // empty: nothing was heard in time
};

class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual bool available() const = 0;
    // Listens once (calibration, up to 6 s to start, 5 s of phrase) and transcribes in "ar-PS" or "en-US".
    virtual SpeechResult listen(const std::string& language_tag) = 0;
};

class NoSpeechRecognizer : public SpeechRecognizer {
public:
    bool available() const override { return false; }
    SpeechResult listen(const std::string&) override { return {}; }
};

// The recogniser the till uses; NoSpeechRecognizer unless another was installed.
std::shared_ptr<SpeechRecognizer> speech_recognizer();
void set_speech_recognizer(std::shared_ptr<SpeechRecognizer> recognizer);

struct VoiceRequest {
    double quantity = 1;
    std::string query;
};
// Reads a spoken request: "3 milk", "add milk qty 2", "barcode 6221234".
VoiceRequest parse_voice_request(const std::string& transcript);

}  // namespace orvessa::ui::pos
