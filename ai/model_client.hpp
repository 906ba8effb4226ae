// The model behind the assistant: a prompt (and maybe an image) in, the answer's text out.
#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvessa {
class Store;
}

namespace orvessa::ai {

struct ModelImage {
    std::string mime_type;
    std::string base64_data;
};

// Any failure of the model call; the text is for the user and never holds the key.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ModelClient {
public:
    virtual ~ModelClient() = default;
    // Throws ModelError. With an image the call is the document reader's (longer time-out, more tokens).
    virtual std::string generate(const std::string& prompt, const std::optional<ModelImage>& image) = 0;
};

// The web API as the settings configure it: the Gemini generateContent format (key in the x-goog-api-key
// header, model candidates, v1beta then v1, the model list on failure) or the chat-completions format of a
// model served on the shop's own network. Settings are read at every call.
std::shared_ptr<ModelClient> make_web_model_client(Store& store);

// The candidates tried for a configured model, in order and without repeats.
std::vector<std::string> model_candidates(const std::string& configured_model);

}  // namespace orvessa::ai
