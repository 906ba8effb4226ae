// The prompts sent to the model.
#include "ai/prompts.hpp"

#include "ai/action_table.hpp"

namespace orvessa::ai {

// Builds the two texts the model receives, one for typed commands and one for photographed
// purchase documents. The command prompt combines fixed instructions, a numbered list generated
// from action_table(), hand-written routing rules and, last, the user's text. The document prompt
// spells out the JSON shape that normalize_purchase_analysis later reads. Both functions only
// assemble and return a string, so sending it is up to the caller.
std::string command_prompt(const std::string& user_text) {
    std::string prompt =
        "You are an ERP command parser for POS.\n"
        "Return ONLY valid JSON object, no markdown.\n"
        "Language may be Arabic or English.\n"
        "Allowed actions:\n";
    // Counts printed actions rather than table rows, so a skipped row leaves no gap in the list.
    int number = 0;
    for (const ActionInfo& action : action_table()) {
        // Photographed documents have their own prompt below, so this action is not offered for
        // typed commands. The std::string wrapper makes this a comparison of text even where the
        // name is a plain char pointer.
        if (std::string(action.name) == "import_purchase_document") continue;
        std::string arguments = action.arguments;
        // The table's argument text is replaced here so that the model sees the nested shape, a
        // list of steps that each carry an action and its args.
        if (std::string(action.name) == "multi_step") arguments = "steps: [{action, args}]";
        prompt += std::to_string(++number) + ") " + action.name + " {" + arguments + "}\n";
    }
    // The action names after the arrows are typed by hand, unlike the generated list above.
    // Renaming an action in the table means changing it here too.
    prompt +=
        "Rules:\n"
        "- A request to create a category, section or classification without price, barcode or stock details -> add_category.\n"
        "- A request to create a product or item -> add_product.\n"
        "- A request to increase or decrease the stock of a product -> update_stock (quantity_change signed).\n"
        "- A question about a customer's balance or account -> customer_account.\n"
        "- A question about today's sales -> sales_summary.\n"
        "- A request to undo the last action -> undo_last_action.\n"
        "- Reorder, stockout or purchase planning -> reorder_brain.\n"
        "- Pricing, margins or price changes -> dynamic_pricing.\n"
        "- Fraud, leakage or suspicious activity -> fraud_guard.\n"
        "- Cash flow, liquidity or cash projection -> cashflow_90d.\n"
        "- Period close, closing readiness or reconciliation of the books -> period_close_ai.\n"
        "- Kitchen tickets or restaurant tables -> kitchen_optimizer.\n"
        "- Gift cards -> gift_cards.\n"
        "- Explaining the business or accounting health in plain words -> explain_business_health.\n"
        "- Bank accounts and their balances -> banks_ai.\n"
        "- Bank reconciliation -> bank_reconciliation_ai.\n"
        "- Financial vouchers -> vouchers_ai.\n"
        "- Project profitability -> project_profitability_ai.\n"
        "- Stock anomalies, negative stock or zero cost -> stock_anomalies_ai.\n"
        "- Customer or supplier aging -> aging_ai.\n"
        "- A combined workflow of several of the actions above -> multi_step with ordered steps.\n"
        "- Anything else -> explain_only.\n"
        "- Always include short \"assistant_reply_ar\" and \"assistant_reply_en\".\n"
        "- Always include \"confidence\" between 0 and 1.\n"
        "- For multi_step include a \"steps\" array of {\"action\", \"args\"}.\n"
        "User text:\n";
    // The text goes last, directly under its label, so everything after "User text:" is the
    // user's.
    return prompt + user_text;
}

std::string purchase_image_prompt(const std::string& supplier_hint) {
    // These keys must match the ones the normalising code looks up. Blank strings and zero sums
    // are acceptable answers, because that code treats them as missing and fills in what it can.
    std::string prompt =
        "You are an OCR + accounting extraction engine for ERP purchase documents.\n"
        "Read the attached image and return ONLY valid JSON with this shape:\n"
        "{\"document_type\": \"purchase_invoice|supplier_quote|delivery_note|unknown\", \"supplier_name\": \"\", "
        "\"invoice_number\": \"\", \"invoice_date\": \"YYYY-MM-DD or raw text\", \"currency_code\": \"\", "
        "\"tax_amount\": 0, \"subtotal\": 0, \"total\": 0, \"confidence\": 0, \"notes\": \"\", "
        "\"items\": [{\"name\": \"\", \"barcode\": \"\", \"quantity\": 0, \"unit_price\": 0, \"total\": 0, \"unit\": \"\", "
        "\"category_name\": \"\", \"notes\": \"\"}], \"warnings\": []}\n"
        "Rules:\n"
        "- Use only data visible in the image.\n"
        "- Numbers are plain numbers without currency signs or thousands separators.\n"
        "- A missing field is an empty string or 0.\n"
        "- Never invent barcodes or quantities.\n"
        "- Read every line item accurately: name, quantity, unit price and line total.\n";
    // Without a hint the rule is left out entirely, so the model is not shown an empty supplier
    // name.
    if (!supplier_hint.empty())
        prompt += "- The supplier may be \"" + supplier_hint + "\"; use this only as a weak hint.\n";
    return prompt;
}

}  // namespace orvessa::ai
