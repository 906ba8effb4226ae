// What a web store operation answers: success or failure and the message in both languages.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::net {

struct WebAnswer {
    bool success = false;
    std::string message;     // Arabic, the program's own wording
    std::string message_en;  // the same in English
    Json details;            // counts and ids for callers that want them (null when none)

    static WebAnswer ok(std::string ar, std::string en) { return {true, std::move(ar), std::move(en), nullptr}; }
    static WebAnswer fail(std::string ar, std::string en) { return {false, std::move(ar), std::move(en), nullptr}; }
    // The message in the language asked for ("en" or anything else for Arabic).
    const std::string& text(const std::string& language) const { return language == "en" ? message_en : message; }
};

}  // namespace orvessa::net
