// The catalog's links to the web store: products linked by the store's id, and store products matched locally.
#pragma once

namespace orvessa {
class OperationRegistry;
}

namespace orvessa::commerce {

void register_web_link_operations(OperationRegistry& registry);

}  // namespace orvessa::commerce
