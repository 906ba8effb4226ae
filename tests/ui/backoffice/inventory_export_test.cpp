// The inventory screen exports its filtered list (read again in full on a worker, not only the shown pages).
#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class InventoryExportTest : public BackofficeTest {
protected:
    void SetUp() override {
        BackofficeTest::SetUp();
        if (const char* home = std::getenv("HOME")) saved_home = home;
        setenv("HOME", temp.path().c_str(), 1);  // exports land under HOME/Documents
    }
    void TearDown() override {
        BackofficeTest::TearDown();
        if (saved_home) setenv("HOME", saved_home->c_str(), 1);
    }
    std::optional<std::string> saved_home;
};

TEST_F(InventoryExportTest, ExcelAndPdfAreWrittenIntoTheExportFolderFromAWorker) {
    for (int i = 0; i < 130; ++i)
        conn().execute("INSERT INTO products (name, barcode, sell_price) VALUES (?, ?, 1)",
                       Json::array({"Item " + std::to_string(1000 + i), std::to_string(8000 + i)}));
    as_role("admin");
    ui::BackofficeScreen* screen = open_section("inventory");
    ASSERT_NE(screen, nullptr);
    for (const char* button : {"export_xlsx_button", "export_pdf_button"}) {
        screen->setProperty("last_export", QString());
        QTest::mouseClick(in<QPushButton>(screen, button), Qt::LeftButton);
        settle(screen);
        std::filesystem::path file = ui::utf8(screen->property("last_export").toString());
        ASSERT_FALSE(file.empty()) << button;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
        EXPECT_EQ(file.parent_path(), temp.path() / "Documents" / "Orvessa_Exports");
    }
}

}  // namespace
