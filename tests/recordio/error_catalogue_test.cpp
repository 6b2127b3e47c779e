// The catalogue of run-time error messages.
#include "recordio/error_catalogue.h"

#include <gtest/gtest.h>

using namespace peltovar;

// Pins exact message wording, looked up by full number: format mark 984 is 6984 here.
TEST(ErrorCatalogue, MessagesAsReported) {
    EXPECT_EQ(errorMessage(6416), "file not found");
    EXPECT_EQ(errorMessage(6501), "end of file encountered");
    EXPECT_EQ(errorMessage(6984), "integer expected preceding H, X, or P edit descriptor");
    // An unlisted number yields empty text.
    EXPECT_EQ(errorMessage(1234), "");
}
