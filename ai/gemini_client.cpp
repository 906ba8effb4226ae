// The model's web API: the Gemini generateContent format and the chat-completions format.
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "ai/assistant_settings.hpp"
#include "ai/model_client.hpp"
#include "ai/web_request.hpp"
#include "store/core/json.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

// Sends a prompt, with or without an image, to a web model and returns the trimmed text of its
// answer, or throws ModelError with the reason. Each call reloads the settings first, because the
// helpers take the key, base URL, format and language from that shared copy. The Gemini path walks
// through model candidates and two API versions, collecting errors until one answer yields text;
// the chat path makes a single request. When all Gemini attempts fail, the server's model list is
// fetched to make the error message more useful.
constexpr long kTextTimeout = 30;
constexpr long kImageTimeout = 45;
constexpr long kListTimeout = 20;

// Model names go into a URL path: anything but letters, digits, ".", "-" and "_" could change the request.
bool safe_model_name(const std::string& name) {
    // An empty name is refused as well, since it would leave no model in the path. The cast
    // matters because isalnum is undefined for negative char values, which non-ASCII bytes can be.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

// The count is in bytes, and the cut moves back while it points at a UTF-8 continuation byte
// (10xxxxxx). For "aé" (61 C3 A9) and a count of 2, the cut lands on A9, moves to C3 and stops,
// giving "a".
std::string first_chars(const std::string& text, size_t count) {
    if (text.size() <= count) return text;
    size_t cut = count;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return text.substr(0, cut);
}

class WebModelClient : public ModelClient {
public:
    explicit WebModelClient(Store& store) : m_store(store) {}

    std::string generate(const std::string& prompt, const std::optional<ModelImage>& image) override {
        // Must come before the checks and before say(), which picks the language from these
        // settings.
        m_settings = AssistantSettings::read(m_store);
        const bool chat = m_settings.api_format == "chat_completions";
        // The chat format may run without a key; the Gemini format may not. The enabled switch
        // applies to both.
        if (!m_settings.enabled || (!chat && m_settings.api_key.empty()))
            throw ModelError(say("Gemini assistant is not enabled. Enable it and set API key in settings.",
                                 "مساعد Gemini غير مفعل. فعّل الخيار وأدخل API Key من الإعدادات."));
        return chat ? chat_completion(prompt, image) : generate_content(prompt, image);
    }

private:
    std::string say(const std::string& en, const std::string& ar) const { return m_settings.arabic() ? ar : en; }

    // No text that leaves this client may hold the key, whatever a server echoed back.
    std::string redacted(std::string text) const {
        const std::string& key = m_settings.api_key;
        // An empty key would be found at every position, so the loop below must not run with one.
        // The loop resumes 3 characters on, the length of "***", so it never rescans its own
        // replacement.
        if (key.empty()) return text;
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) text.replace(at, key.size(), "***");
        return text;
    }

    // Takes the request by value: generate_content sends the same request object repeatedly, and
    // headers added to a shared one would pile up with every attempt.
    WebResponse send(WebRequest request) const {
        request.headers.push_back("Content-Type: application/json");
        if (!m_settings.api_key.empty()) {
            if (m_settings.api_format == "chat_completions")
                request.headers.push_back("Authorization: Bearer " + m_settings.api_key);
            else
                request.headers.push_back("x-goog-api-key: " + m_settings.api_key);
        }
        return send_web_request(request);
    }

    std::string generate_content(const std::string& prompt, const std::optional<ModelImage>& image) {
        const std::string tag = image ? "Gemini vision" : "Gemini";
        Json parts = Json::array({Json{{"text", prompt}}});
        // The base64 data goes in bare with its type beside it, unlike the data URL that the chat
        // format uses.
        if (image) parts.push_back(Json{{"inline_data", {{"mime_type", image->mime_type}, {"data", image->base64_data}}}});
        Json body = {{"contents", Json::array({Json{{"parts", parts}}})},
                     {"generationConfig", {{"temperature", image ? 0.1 : 0.2}, {"maxOutputTokens", image ? 2200 : 1200}}}};
        WebRequest request;
        request.method = "POST";
        request.body = body.dump();
        request.timeout_seconds = image ? kImageTimeout : kTextTimeout;

        // Filled across all candidates and versions; only the last three entries can reach the
        // user.
        std::vector<std::string> errors;
        for (const std::string& model : model_candidates(m_settings.model)) {
            // A refused name costs one error entry and no request. The built-in fallbacks still
            // follow, so a bad configured name does not end the search.
            if (!safe_model_name(model)) {
                errors.push_back(tag + " request failed: invalid model name");
                continue;
            }
            // Inside this loop, continue moves to the other API version of the same model, while
            // break moves on to the next model.
            for (const char* version : {"v1beta", "v1"}) {
                request.url = m_settings.base_url + "/" + version + "/models/" + model + ":generateContent";
                Json answer;
                try {
                    WebResponse response = send(request);
                    if (response.status < 200 || response.status >= 300) {
                        errors.push_back(tag + " HTTP " + std::to_string(response.status) + ": " + first_chars(response.body, 500));
                        continue;
                    }
                    // With exceptions switched off, malformed text gives a discarded value instead
                    // of a parse_error, which the WebRequestError handler below would not catch.
                    // The object check is needed too, because answer_text calls value(), which
                    // throws on other JSON types.
                    answer = Json::parse(response.body, nullptr, false);
                    if (answer.is_discarded() || !answer.is_object()) {
                        errors.push_back(tag + " request failed: the answer is not JSON");
                        continue;
                    }
                } catch (const WebRequestError& error) {
                    errors.push_back(tag + " request failed: " + error.what());
                    continue;
                }
                // A parsed answer decides this candidate: its text, or why there is none.
                if (auto text = answer_text(answer, tag, errors)) return *text;
                break;
            }
        }
        // Reached only when no candidate gave text. If the listing succeeds, its names replace the
        // collected errors in the message.
        std::vector<std::string> available = list_models();
        if (!available.empty()) {
            if (available.size() > 10) available.resize(10);
            std::string names;
            for (const std::string& name : available) names += (names.empty() ? "" : ", ") + name;
            throw ModelError(redacted(
                (image ? say("Configured model failed for images. Available models for your key: ",
                             "تعذر استخدام المودل الحالي للصور. موديلات متاحة لديك: ")
                       : say("Configured model failed. Available models for your key: ",
                             "تعذر استخدام المودل الحالي. موديلات متاحة لديك: ")) +
                names));
        }
        std::string joined;
        // With 5 errors the loop starts at index 2 and joins the last three. The size test keeps
        // the unsigned subtraction from wrapping when there are fewer than three.
        for (size_t i = errors.size() > 3 ? errors.size() - 3 : 0; i < errors.size(); ++i)
            joined += (joined.empty() ? "" : "\n") + errors[i];
        throw ModelError(redacted(joined.empty() ? tag + " request failed" : joined));
    }

    // Returns nothing only after adding one entry to errors, so the caller needs no message of its
    // own. Text parts of all candidates are joined by line breaks: parts "A" and "B" give "A\nB".
    std::optional<std::string> answer_text(const Json& answer, const std::string& tag, std::vector<std::string>& errors) const {
        const Json feedback = answer.value("promptFeedback", Json::object());
        if (feedback.is_object() && feedback.contains("blockReason") && !feedback["blockReason"].is_null()) {
            const Json& reason = feedback["blockReason"];
            errors.push_back("Gemini blocked request: " + (reason.is_string() ? reason.get<std::string>() : reason.dump()));
            return std::nullopt;
        }
        std::string text;
        // value() supplies its default only when the key is missing; a null or differently typed
        // "candidates" is turned into an empty array by the loop. The parts below are handled the
        // same way.
        const Json candidates = answer.value("candidates", Json::array());
        for (const Json& candidate : candidates.is_array() ? candidates : Json::array()) {
            if (!candidate.is_object() || !candidate.contains("content") || !candidate["content"].is_object()) continue;
            const Json parts = candidate["content"].value("parts", Json::array());
            for (const Json& part : parts.is_array() ? parts : Json::array())
                if (part.is_object() && part.contains("text") && part["text"].is_string())
                    text += (text.empty() ? "" : "\n") + part["text"].get<std::string>();
        }
        text = trim_text(text);
        if (text.empty()) {
            errors.push_back(tag + " returned empty response. Raw: " + first_chars(answer.dump(), 500));
            return std::nullopt;
        }
        return text;
    }

    // The first version that offers a usable name wins, and the result is empty when neither does.
    // Errors stay inside, so a failed listing cannot replace the errors already collected.
    std::vector<std::string> list_models() const {
        for (const char* version : {"v1beta", "v1"}) {
            try {
                WebRequest request;
                request.url = m_settings.base_url + "/" + version + "/models";
                request.timeout_seconds = kListTimeout;
                WebResponse response = send(request);
                if (response.status < 200 || response.status >= 300) continue;
                Json listing = Json::parse(response.body, nullptr, false);
                if (listing.is_discarded() || !listing.is_object()) continue;
                std::vector<std::string> names;
                const Json models = listing.value("models", Json::array());
                for (const Json& model : models.is_array() ? models : Json::array()) {
                    if (!model.is_object()) continue;
                    const Json methods = model.value("supportedGenerationMethods", Json::array());
                    bool generates = methods.is_array() && std::find(methods.begin(), methods.end(), "generateContent") != methods.end();
                    // Throws a type error when the name is present but not a string; the handler
                    // below then drops this version's listing and moves on.
                    std::string name = model.value("name", "");
                    // "models/gemini-2.5-flash" becomes "gemini-2.5-flash", the form in which
                    // model_candidates also keeps names.
                    if (name.rfind("models/", 0) == 0) name.erase(0, 7);
                    if (generates && !name.empty()) names.push_back(name);
                }
                if (!names.empty()) return names;
            } catch (const std::exception&) {
                continue;  // the listing is only a hint for the error message
            }
        }
        return {};
    }

    // The same prompt in the widely used chat-completions format, for a model served on the shop's network.
    std::string chat_completion(const std::string& prompt, const std::optional<ModelImage>& image) {
        const std::string tag = image ? "Gemini vision" : "Gemini";
        // Plain text stays a JSON string; only with an image does the content become an array of
        // typed parts.
        Json content = prompt;
        if (image)
            content = Json::array({Json{{"type", "text"}, {"text", prompt}},
                                   Json{{"type", "image_url"},
                                        {"image_url", {{"url", "data:" + image->mime_type + ";base64," + image->base64_data}}}}});
        // Only the configured model is tried, without fallbacks. The name travels in the JSON
        // body, where dump() escapes it, so the URL check on names is not applied here.
        std::string model = model_candidates(m_settings.model).front();
        Json body = {{"model", model},
                     {"messages", Json::array({Json{{"role", "user"}, {"content", content}}})},
                     {"temperature", image ? 0.1 : 0.2},
                     {"max_tokens", image ? 2200 : 1200}};
        WebRequest request;
        request.method = "POST";
        // The version segment is added here, so base_url must not already contain it.
        request.url = m_settings.base_url + "/v1/chat/completions";
        request.body = body.dump();
        request.timeout_seconds = image ? kImageTimeout : kTextTimeout;
        WebResponse response;
        try {
            response = send(request);
        } catch (const WebRequestError& error) {
            throw ModelError(redacted(tag + " request failed: " + error.what()));
        }
        if (response.status < 200 || response.status >= 300)
            throw ModelError(redacted(tag + " HTTP " + std::to_string(response.status) + ": " + first_chars(response.body, 500)));
        // A malformed body gives a discarded value, which is not an object, so the text stays
        // empty and the error below quotes the raw body.
        Json answer = Json::parse(response.body, nullptr, false);
        std::string text;
        if (answer.is_object() && answer.contains("choices") && answer["choices"].is_array())
            for (const Json& choice : answer["choices"])
                if (choice.is_object() && choice.contains("message") && choice["message"].is_object()) {
                    // The reference extends the life of the temporary that value() returns. A null
                    // content is not a string and is skipped.
                    const Json& message_content = choice["message"].value("content", Json());
                    if (message_content.is_string()) text += (text.empty() ? "" : "\n") + message_content.get<std::string>();
                }
        text = trim_text(text);
        if (text.empty())
            throw ModelError(redacted(tag + " returned empty response. Raw: " +
                                      first_chars(answer.is_discarded() ? response.body : answer.dump(), 500)));
        return text;
    }

    // Held by reference, so the store must outlive this client.
    Store& m_store;
    AssistantSettings m_settings;
};

}  // namespace

// The result has at least one entry, which chat_completion relies on when it calls front(). For
// "gemini-pro" the order is gemini-pro, gemini-1.5-flash-latest, gemini-2.0-flash, then
// gemini-2.5-flash and the remaining fallbacks: 9 names, as two of the 8 fallbacks are already
// present.
std::vector<std::string> model_candidates(const std::string& configured_model) {
    std::string model = trim_text(configured_model);
    if (model.rfind("models/", 0) == 0) model.erase(0, 7);
    if (model.empty()) model = "gemini-2.5-flash";
    std::vector<std::string> candidates = {model};
    if (model == "gemini-1.5-flash")
        candidates.insert(candidates.end(), {"gemini-1.5-flash-latest", "gemini-2.0-flash", "gemini-2.0-flash-exp"});
    else if (model == "gemini-1.5-pro")
        candidates.insert(candidates.end(), {"gemini-1.5-pro-latest", "gemini-2.0-flash"});
    else if (model == "gemini-pro")
        candidates.insert(candidates.end(), {"gemini-1.5-flash-latest", "gemini-2.0-flash"});
    for (const char* fallback : {"gemini-2.5-flash", "gemini-2.5-pro", "gemini-2.0-flash", "gemini-2.0-flash-001",
                                 "gemini-2.0-flash-lite-001", "gemini-2.0-flash-lite", "gemini-2.0-flash-exp",
                                 "gemini-1.5-flash-latest"})
        candidates.push_back(fallback);
    // Keeps the first occurrence of each name, so the configured model stays in front and the
    // order of preference holds.
    std::vector<std::string> unique;
    for (const std::string& name : candidates)
        if (std::find(unique.begin(), unique.end(), name) == unique.end()) unique.push_back(name);
    return unique;
}

std::shared_ptr<ModelClient> make_web_model_client(Store& store) { return std::make_shared<WebModelClient>(store); }

}  // namespace orvessa::ai
