#include "http/http_status.h"

#include <gtest/gtest.h>

namespace quorvex::http {
namespace {

TEST(HttpStatus, ReasonPhrases) {
  EXPECT_EQ(http_reason_phrase(200), "OK");
  EXPECT_EQ(http_reason_phrase(401), "Unauthorized");
  EXPECT_EQ(http_reason_phrase(503), "Service Unavailable");
  EXPECT_EQ(http_reason_phrase(0), "<unknown status code>");
}

}  // namespace
}  // namespace quorvex::http
