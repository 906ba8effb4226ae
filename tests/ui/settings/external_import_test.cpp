// "Import from another app" on the settings screen: the chosen file is sent to the store and the result shows as
// eleven lines; a file the store refuses ends in the failure message and changes nothing.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <fstream>

#include "tests/ui/ui_fixture.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/settings/external_import.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/shell/main_layout.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

// Runs the import from the settings screen with the file dialog replaced, then checks the result
// lines or the failure message. import_file swaps the shared chooser for one that returns the
// given path, clicks the button and waits for the workers. TearDown puts the saved chooser back,
// so the swap does not leak into later tests.
class ExternalImportTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        finish_first_run();
        open_window();
        login("admin", "s3cret-Admin");
        if (auto* dialog = window->findChild<QDialog*>("founder_message")) dialog->reject();
        context.main_layout->navigate_to("settings");
        settle();
    }
    void TearDown() override {
        ui::external_import_file_chooser() = saved_chooser;
        ShellTest::TearDown();
    }
    static void settle() {
        // Several rounds, because finished work may start more of its own.
        for (int i = 0; i < 5; ++i) ui::finish_background_work();
    }
    void import_file(const std::filesystem::path& path) {
        ui::external_import_file_chooser() = [path](QWidget*) { return QString::fromStdString(path.string()); };
        auto* view = window->findChild<ui::SettingsView*>("settings_view");
        ASSERT_NE(view, nullptr);
        auto* button = view->findChild<QPushButton*>("external_import");
        ASSERT_NE(button, nullptr);
        button->click();
        settle();
    }
    // Copied while the fixture is being built, before import_file can overwrite the shared
    // chooser.
    std::function<QString(QWidget*)> saved_chooser = ui::external_import_file_chooser();
};

TEST_F(ExternalImportTest, TheResultShowsElevenLines) {
    std::filesystem::path csv = temp.path() / "products.csv";
    // The stream is a temporary, so the file is closed and complete before the import reads it.
    // The coffee row has no quantity and still counts as a new product, hence 2 products and 0
    // errors below.
    std::ofstream(csv) << "Name,Barcode,Price,Qty\nTea,T-1,4,10\nCoffee,C-1,9,\n";
    import_file(csv);
    auto* lines = window->findChild<QLabel*>("external_import_lines");
    ASSERT_NE(lines, nullptr);
    QStringList shown = lines->text().split('\n');
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown[1], "منتجات جديدة: 2");
    EXPECT_EQ(shown[10], "أخطاء: 0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products").get<int>(), 2);
}

TEST_F(ExternalImportTest, ARefusedFileShowsTheFailure) {
    std::filesystem::path text = temp.path() / "notes.txt";
    std::ofstream(text) << "x";
    import_file(text);
    EXPECT_TRUE(ui::snack_bar_for(window.get()).text().startsWith("فشل الاستيراد الخارجي"));
    // A refused file must not bring up the result lines at all.
    EXPECT_EQ(window->findChild<QLabel*>("external_import_lines"), nullptr);
}

}  // namespace
