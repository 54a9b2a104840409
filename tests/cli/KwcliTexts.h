// The language texts kwcli words its messages with, read from the program folder's
// language file exactly as kwcli reads them.
#pragma once

#include <gtest/gtest.h>

#include "foundation/LangText.h"
#include "foundation/Settings.h"

namespace kw::test {

// Opens the settings of the built program folder for the test's lifetime.
class KwcliTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitSettings(KW_BIN_DIR); }
    static void TearDownTestSuite() { DoneSettings(); }
};

}  // namespace kw::test
