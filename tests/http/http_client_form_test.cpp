// Multipart form bodies: each part with its name, file name, content type and
// bytes, as a server reads them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "http/http_form.h"
#include "testing/local_http_server.h"
#include "testing/multipart_form.h"

namespace quorvex::http {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::RecordedRequest;

TEST(HttpClientForm, SendsEveryPartAsMultipartFormData) {
  quorvex::testing::LocalHttpServer server;
  server.route("POST", "/upload",
               [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, "ok"); });
  std::string binary(300'000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 % 256);
  HttpRequest request;
  request.method = "POST";
  request.url = server.url("/upload");
  request.headers = {{"Authorization", "Bearer t"}};
  request.body = "not sent";
  request.timeout = 20s;
  auto outcome = perform_form(request, {HttpFormPart{"file", "repo.zip", "application/zip", binary},
                                        HttpFormPart{"note", "", "", "hello"}});
  ASSERT_TRUE(outcome.ok()) << outcome.failure->text;
  EXPECT_EQ(outcome.response.status, 200);

  const RecordedRequest seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.header("Authorization"), "Bearer t");
  auto parts = quorvex::testing::parse_multipart_form(seen.header("Content-Type"), seen.body);
  ASSERT_TRUE(parts.has_value()) << seen.header("Content-Type");
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "file");
  EXPECT_EQ((*parts)[0].file_name, "repo.zip");
  EXPECT_EQ((*parts)[0].content_type, "application/zip");
  EXPECT_TRUE((*parts)[0].data == binary);
  EXPECT_EQ((*parts)[1].name, "note");
  EXPECT_EQ((*parts)[1].file_name, "");
  EXPECT_EQ((*parts)[1].data, "hello");
}

TEST(HttpClientForm, AContentTypeWithALineBreakIsRefusedBeforeSending) {
  quorvex::testing::LocalHttpServer server;
  HttpRequest request;
  request.method = "POST";
  request.url = server.url("/upload");
  auto outcome =
      perform_form(request, {HttpFormPart{"file", "a.zip", "application/zip\r\nX-Injected: 1", "x"}});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->text, "invalid content type of multipart part: file");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace quorvex::http
