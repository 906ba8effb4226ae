// orvessa-cli assistant.
#include "cli/assistant_command.hpp"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "ai/assistant_service.hpp"
#include "store/core/database.hpp"

namespace orvessa {

// Arguments are checked in full before the store is touched. An image or a text then becomes a
// request, the request becomes a plan, and the plan is printed whether or not execution follows.
// Bad arguments return 2.
int assistant_command(Database& db, const ai::AssistantUser& user, const std::vector<std::string>& rest) {
    bool execute = false;
    std::optional<std::string> image, token, text;
    std::string supplier;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& word = rest[i];
        // Moves the loop's own index onto the value, so the loop carries on after it. The next
        // word is taken as it stands, even if it begins with dashes.
        auto value = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= rest.size()) {
                std::cerr << "orvessa-cli: assistant " << option << " needs a value\n";
                return std::nullopt;
            }
            return rest[++i];
        };
        if (word == "--execute") {
            execute = true;
        } else if (word == "--image" || word == "--token" || word == "--supplier") {
            auto given = value(word.c_str());
            if (!given) return 2;
            if (word == "--image") image = *given;
            else if (word == "--token") token = *given;
            else supplier = *given;
        } else if (!text) {
            text = word;
        } else {
            std::cerr << "orvessa-cli: assistant takes one TEXT (quote it)\n";
            return 2;
        }
    }
    // An empty quoted text counts as missing. When an image is given, the text is not used.
    if (!image && (!text || text->empty())) {
        std::cerr << "orvessa-cli: assistant needs a TEXT or --image FILE\n";
        return 2;
    }
    db.initialize();
    ai::AssistantService service(db);
    const ai::Approval approval{execute, token};
    Json output;
    Json request;
    if (image) {
        Json analysis = service.analyze_purchase_document_image(*image, supplier);
        output["analysis"] = analysis;
        // An image skips classification: its request is always a purchase import into branch 1,
        // with 0.82 as the confidence when the analysis gives none.
        request = {{"action", "import_purchase_document"},
                   {"args", {{"analysis", analysis}, {"branch_id", 1}}},
                   {"confidence", analysis.value("confidence", 0.82)}};
    } else {
        request = service.classify_command(*text);
    }
    output["request"] = request;
    output["plan"] = service.create_execution_plan(request, user, "cli", approval);
    int status = 0;
    if (execute) {
        output["result"] = service.execute_action(request, user, approval);
        // A result without an "ok" field counts as failed, yet the whole output is still printed
        // below.
        if (!output["result"].value("ok", false)) status = 1;
    }
    std::cout << output.dump(2) << std::endl;
    return status;
}

}  // namespace orvessa
