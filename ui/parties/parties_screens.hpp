// The screens of the people the shop deals with: customers, suppliers and receivables.
#pragma once

namespace orvessa::ui {

void register_parties_screens();

}  // namespace orvessa::ui
