// Shared pieces of the export tests: an isolated home folder and the independent readers we check with.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "i18n/language.hpp"
#include "tests/support/temp_dir.hpp"

namespace orvessa::testing {

// Every export test gets its own home folder, so the export folder rule is exercised for real.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) m_saved_home = home;
        setenv("HOME", temp.path().c_str(), 1);
    }
    void TearDown() override {
        if (m_saved_home) setenv("HOME", m_saved_home->c_str(), 1);
        i18n::set_language("ar");
    }

    // Runs one of the reader scripts beside this file and parses what it prints.
    nlohmann::json read_with(const char* script, const std::filesystem::path& file) {
        std::filesystem::path tools = source_file_path(__FILE__).parent_path() / "readers";
        CommandResult result = run_command("/usr/bin/python3 '" + (tools / script).string() + "' '" + file.string() + "'", temp.path());
        EXPECT_EQ(result.status, 0) << result.err;
        return nlohmann::json::parse(result.out, nullptr, false);
    }

    TempDir temp;

private:
    std::optional<std::string> m_saved_home;
};

}  // namespace orvessa::testing
