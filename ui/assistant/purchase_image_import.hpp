// The purchases screen's "purchase image": a photographed supplier invoice read by the assistant, shown for
// review (supplier, number, items, total, confidence, warnings) and booked as a purchase only on Execute.
#pragma once
#include <QDialog>
#include <functional>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QLabel;
class QPushButton;
class QTableWidget;

namespace orvessa::ui {

class BackofficeScreen;

namespace assistant {

class PurchaseImageDialog : public QDialog {
    Q_OBJECT
public:
    // `screen` runs the store work on its worker; `booked` is told when the purchase is saved.
    PurchaseImageDialog(BackofficeScreen& screen, std::function<void()> booked);

    void analyse(const QString& image_path);
    void execute();
    const Json& analysis() const { return m_analysis; }

private:
    void show_analysis(const Json& analysis);

    BackofficeScreen& m_screen;
    std::function<void()> m_booked;
    QLabel* m_summary = nullptr;
    QLabel* m_result = nullptr;
    QTableWidget* m_items = nullptr;
    QPushButton* m_execute = nullptr;
    Json m_analysis;
};

// Installs the import behind the purchases screen's button (a file dialog unless `choose` picks the file).
void install_purchase_image_import(std::function<QString(QWidget*)> choose = {});

}  // namespace assistant
}  // namespace orvessa::ui
