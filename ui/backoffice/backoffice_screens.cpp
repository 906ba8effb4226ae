#include "ui/backoffice/backoffice_screens.hpp"

namespace orvessa::ui {

void register_backoffice_screens() {
    register_screen("products", make_products_view);
    register_screen("categories", make_categories_view);
    register_screen("inventory", make_inventory_view);
    register_screen("stock_adjustments", make_stock_adjustments_view);
    register_screen("transfers", make_transfers_view);
    register_screen("promotions", make_promotions_view);
    register_screen("expiry", make_expiry_view);
    register_screen("audit", make_audit_view);
    register_screen("tutorial", make_help_view);
    register_screen("about", make_about_view);
}

}  // namespace orvessa::ui
