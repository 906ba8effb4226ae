// Tests that switch the process language put it back to Arabic (and the currency to "₪") afterwards.
#pragma once
#include <gtest/gtest.h>

#include "i18n/language.hpp"

namespace orvessa::testing {

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override {
        i18n::set_language("ar");
        i18n::set_currency("₪");
    }
};

}  // namespace orvessa::testing
