// The suppliers screen: the list (what we owe, count, search), add and edit, the statement, paying a
// supplier in cash, through a bank or by a check that goes into the checks portfolio, and a due added by hand.
#pragma once
#include "ui/parties/party_list_screen.hpp"

namespace orvessa::ui {

class SuppliersView : public PartyListScreen {
    Q_OBJECT
public:
    explicit SuppliersView(const ScreenArgs& args);

    // Each acts on the selected supplier.
    void pay();
    void add_due();

private:
    // Asks for the amount (and, paying, the channel), then pays by voucher or adds the due to the ledger.
    void move_money(bool paying);
};

}  // namespace orvessa::ui
