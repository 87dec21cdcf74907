#include "testing/local_http_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorvex::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string hex(std::size_t value) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return out;
}

// Shared stop signal: pauses wake early, connections close.
struct StopSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;
};

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return {};
}

struct HttpResponseWriter::Connection {
  tcp::socket socket;
  StopSignal* stop = nullptr;
  std::atomic<bool> broken{false};
  bool keep_alive = true;
  bool head_request = false;  // the response carries no body

  Connection(tcp::socket s, StopSignal* signal) : socket(std::move(s)), stop(signal) {}
};

HttpResponseWriter::HttpResponseWriter(Connection& connection) : connection_(connection) {}

void HttpResponseWriter::set_status(int status) { status_ = status; }

void HttpResponseWriter::set_header(std::string name, std::string value) {
  for (auto& header : headers_) {
    if (iequals(header.first, name)) {
      header.second = std::move(value);
      return;
    }
  }
  headers_.emplace_back(std::move(name), std::move(value));
}

void HttpResponseWriter::send_raw(std::string_view bytes) {
  if (connection_.broken) return;
  boost::system::error_code error;
  asio::write(connection_.socket, asio::buffer(bytes.data(), bytes.size()), error);
  if (error) connection_.broken = true;
}

void HttpResponseWriter::send_head() {
  if (head_sent_) return;
  head_sent_ = true;
  const bool has_length = std::any_of(headers_.begin(), headers_.end(),
                                      [](const auto& h) { return iequals(h.first, "Content-Length"); });
  const bool bodyless = connection_.head_request || status_ == 204 || status_ == 304 ||
                        (status_ >= 100 && status_ < 200);
  chunked_ = !has_length && !bodyless;
  std::string head = "HTTP/1.1 " + std::to_string(status_) + " ";
  head.append(http::obsolete_reason(static_cast<http::status>(status_)));
  head.append("\r\n");
  for (const auto& [name, value] : headers_) head.append(name).append(": ").append(value).append("\r\n");
  if (chunked_) head.append("Transfer-Encoding: chunked\r\n");
  if (!connection_.keep_alive) head.append("Connection: close\r\n");
  head.append("\r\n");
  send_raw(head);
}

void HttpResponseWriter::write(std::string_view data) {
  if (finished_) return;
  send_head();
  if (data.empty() || connection_.head_request) return;  // an empty chunk would end the body
  if (chunked_) {
    std::string chunk = hex(data.size());
    chunk.append("\r\n").append(data).append("\r\n");
    send_raw(chunk);
  } else {
    send_raw(data);
  }
}

void HttpResponseWriter::write_together(const std::vector<std::string>& pieces) {
  if (finished_) return;
  send_head();
  if (connection_.head_request) return;
  std::string bytes;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;  // an empty chunk would end the body
    if (chunked_) bytes.append(hex(piece.size())).append("\r\n").append(piece).append("\r\n");
    else bytes.append(piece);
  }
  if (!bytes.empty()) send_raw(bytes);
}

void HttpResponseWriter::pause(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(connection_.stop->mutex);
  connection_.stop->changed.wait_for(lock, duration, [&] { return connection_.stop->stopped; });
}

void HttpResponseWriter::finish() {
  if (finished_) return;
  send_head();
  finished_ = true;
  if (chunked_) send_raw("0\r\n\r\n");
}

void HttpResponseWriter::respond(int status, std::string_view body, std::string_view content_type) {
  set_status(status);
  set_header("Content-Type", std::string(content_type));
  set_header("Content-Length", std::to_string(body.size()));
  write(body);
  finish();
}

void HttpResponseWriter::close_abruptly() {
  finished_ = true;
  connection_.broken = true;
  boost::system::error_code ignored;
  connection_.socket.shutdown(tcp::socket::shutdown_both, ignored);
}

bool HttpResponseWriter::client_gone() const { return connection_.broken; }

struct LocalHttpServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  unsigned short port = 0;
  std::thread accept_thread;
  StopSignal stop_signal;

  mutable std::mutex mutex;  // guards everything below
  std::map<std::pair<std::string, std::string>, HttpRouteHandler> routes;
  std::vector<RecordedRequest> recorded;
  std::list<std::shared_ptr<HttpResponseWriter::Connection>> connections;
  std::vector<std::thread> connection_threads;
  std::size_t accepted = 0;
  bool stopping = false;

  HttpRouteHandler find_route(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = routes.find({method, path});
    if (it == routes.end()) it = routes.find({"*", path});
    return it == routes.end() ? HttpRouteHandler{} : it->second;
  }

  void start_accept() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;  // the acceptor was closed
      auto connection = std::make_shared<HttpResponseWriter::Connection>(std::move(socket), &stop_signal);
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping) return;
        ++accepted;
        connections.push_back(connection);
        connection_threads.emplace_back([this, connection] { serve(*connection); });
      }
      start_accept();
    });
  }

  void serve(HttpResponseWriter::Connection& connection) {
    beast::flat_buffer buffer;
    while (!connection.broken) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      boost::system::error_code error;
      http::read(connection.socket, buffer, parser, error);
      if (error) break;
      const auto& message = parser.get();
      RecordedRequest request;
      request.method = std::string(message.method_string());
      request.target = std::string(message.target());
      const auto question = request.target.find('?');
      request.path = request.target.substr(0, question);
      if (question != std::string::npos) request.query = request.target.substr(question + 1);
      for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      request.body = message.body();
      connection.keep_alive = message.keep_alive();
      connection.head_request = message.method() == http::verb::head;
      {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(request);
      }
      HttpResponseWriter writer(connection);
      if (auto handler = find_route(request.method, request.path)) {
        handler(request, writer);
      } else {
        writer.respond(404, "not found");
      }
      writer.finish();
      if (!connection.keep_alive) break;
    }
    // The socket itself is closed when the server drops the connection, so
    // stop() never races with a close here.
    boost::system::error_code ignored;
    connection.socket.shutdown(tcp::socket::shutdown_both, ignored);
  }
};

LocalHttpServer::LocalHttpServer() : impl_(std::make_unique<Impl>()) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->start_accept();
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

LocalHttpServer::~LocalHttpServer() { stop(); }

unsigned short LocalHttpServer::port() const { return impl_->port; }

std::string LocalHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::string LocalHttpServer::url(std::string_view path) const { return base_url() + std::string(path); }

void LocalHttpServer::route(std::string method, std::string path, HttpRouteHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

std::vector<RecordedRequest> LocalHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded;
}

std::size_t LocalHttpServer::request_count(std::string_view path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->recorded.begin(), impl_->recorded.end(),
                                                 [&](const RecordedRequest& r) { return r.path == path; }));
}

std::size_t LocalHttpServer::connection_count() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->accepted;
}

void LocalHttpServer::stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
  }
  {
    std::lock_guard<std::mutex> lock(impl_->stop_signal.mutex);
    impl_->stop_signal.stopped = true;
  }
  impl_->stop_signal.changed.notify_all();
  asio::post(impl_->io, [impl = impl_.get()] {
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
  });
  if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Wakes every connection thread blocked in a read.
    for (auto& connection : impl_->connections) ::shutdown(connection->socket.native_handle(), SHUT_RDWR);
    threads.swap(impl_->connection_threads);
  }
  for (auto& thread : threads) thread.join();
}

unsigned short unused_local_port() {
  // A bound socket that never listens: a connection to it is refused. Its descriptor is kept open
  // for the process's life (closed when the process ends), so the port is not given to anyone else.
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (held < 0) throw std::runtime_error("cannot open a socket to hold an unused port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(held);
    throw std::runtime_error("cannot bind a socket to hold an unused port");
  }
  return ntohs(address.sin_port);
}

unsigned short free_local_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace quorvex::testing
