#pragma once
// A blocking HTTP/1.1 client on a raw socket to 127.0.0.1, for the server's tests: it sends bytes
// exactly as given and reads answers with Beast's parser. Every read gives up after a few seconds
// (SO_RCVTIMEO), so a server that never answers fails the test instead of hanging it.

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorvex::testing {

struct ReadAnswer {
  unsigned status = 0;
  std::string body;
  std::string content_type;
  std::string connection;  // the Connection header, if any
  bool keep_alive = true;
};

class HttpTestClient {
 public:
  explicit HttpTestClient(std::uint16_t port, std::chrono::milliseconds read_limit = std::chrono::seconds(10))
      : socket_(io_) {
    const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), port);
    socket_.connect(at);
    set_read_limit(read_limit);
  }

  // A socket opened now and connected later by connect(), for a test that must connect without
  // making a file descriptor.
  struct ConnectLater {};
  HttpTestClient(std::uint16_t port, ConnectLater) : socket_(io_), port_(port) {
    socket_.open(boost::asio::ip::tcp::v4());
    set_read_limit(std::chrono::seconds(10));
  }
  void connect() { socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port_}); }

  void set_read_limit(std::chrono::milliseconds limit) {
    timeval tv{};
    tv.tv_sec = static_cast<long>(limit.count() / 1000);
    tv.tv_usec = static_cast<long>((limit.count() % 1000) * 1000);
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }

  // Shrinks the socket's receive buffer (before any answer arrives), so a large answer fills it.
  void shrink_receive_buffer(int bytes = 4096) {
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }

  void send(std::string_view bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size())); }

  // Sends bytes, reporting instead of throwing when the server has closed already.
  bool try_send(std::string_view bytes) {
    boost::system::error_code error;
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()), error);
    return !error;
  }

  void get(std::string_view target) {
    send("GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  }

  // The next answer, or none when the connection ended (or the read limit passed) before one.
  std::optional<ReadAnswer> read_answer() {
    namespace http = boost::beast::http;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1024ULL * 1024 * 1024);
    boost::system::error_code error;
    http::read(socket_, buffer_, parser, error);
    if (error) return std::nullopt;
    auto& message = parser.get();
    ReadAnswer answer;
    answer.status = message.result_int();
    answer.body = message.body();
    answer.content_type = std::string(message[http::field::content_type]);
    answer.connection = std::string(message[http::field::connection]);
    answer.keep_alive = message.keep_alive();
    return answer;
  }

  // Reads raw bytes (after what the parser kept) until the server closes or the read limit
  // passes; `closed` tells which.
  struct Rest {
    std::string bytes;
    bool closed = false;
  };
  Rest read_to_end() {
    Rest rest;
    rest.bytes.assign(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    char chunk[16384];
    for (;;) {
      boost::system::error_code error;
      const std::size_t n = socket_.read_some(boost::asio::buffer(chunk), error);
      rest.bytes.append(chunk, n);
      if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset) {
        rest.closed = true;
        return rest;
      }
      if (error) return rest;  // the read limit passed
    }
  }

  // Reads at least `count` bytes (fewer when the connection ends first).
  std::string read_bytes(std::size_t count) {
    std::string bytes(static_cast<const char*>(buffer_.data().data()), std::min(count, buffer_.size()));
    buffer_.consume(bytes.size());
    char chunk[4096];
    while (bytes.size() < count) {
      boost::system::error_code error;
      const std::size_t n = socket_.read_some(boost::asio::buffer(chunk, std::min(sizeof chunk, count - bytes.size())),
                                              error);
      bytes.append(chunk, n);
      if (error) break;
    }
    return bytes;
  }

  // The raw head of the next answer, up to and with its blank line ("" when the connection ends
  // first).
  std::string read_head() {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
      const std::string byte = read_bytes(1);
      if (byte.empty()) return "";
      head += byte;
    }
    return head;
  }

  void close() {
    boost::system::error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::uint16_t port_ = 0;
  boost::beast::flat_buffer buffer_;
};

}  // namespace quorvex::testing
