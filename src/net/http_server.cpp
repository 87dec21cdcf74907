#include "net/http_server.h"

#include "support/text.h"

namespace quorvex::net {

struct HttpServer::State {};

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (ascii_lower(h.name) == ascii_lower(name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

HttpResponse HttpResponse::json(unsigned status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

Result<std::unique_ptr<HttpServer>> HttpServer::bind_first_free(runtime::Runtime&, const std::string&, std::uint16_t,
                                                                std::uint16_t, HttpServerLimits) {
  return Err("The HTTP server is not built yet.");
}

HttpServer::HttpServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
HttpServer::~HttpServer() = default;
std::uint16_t HttpServer::port() const { return 0; }
runtime::Task<void> HttpServer::serve(runtime::CancellationToken, HttpHandler) { co_return; }
std::size_t HttpServer::open_connections() const { return 0; }

}  // namespace quorvex::net
