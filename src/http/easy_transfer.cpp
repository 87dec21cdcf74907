#include "http/easy_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "http/http_text.h"
#include "support/text.h"

namespace quorvex::http::detail {
namespace {

HttpFailureKind classify(CURLcode code, bool head_complete) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailureKind::timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return HttpFailureKind::connect;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_GOT_NOTHING:
      return head_complete ? HttpFailureKind::body : HttpFailureKind::other;
    default:
      return HttpFailureKind::other;
  }
}

std::string millis_text(std::chrono::milliseconds duration) {
  return std::to_string(duration.count()) + " ms";
}

}  // namespace

EasyTransfer::EasyTransfer(HttpRequest request, StreamBodySink stream_body)
    : request_(std::move(request)), stream_body_(std::move(stream_body)) {}

EasyTransfer::EasyTransfer(HttpRequest request, BatchedBodySink stream_body, std::vector<EasyTransfer*>* batches)
    : request_(std::move(request)),
      stream_body_(std::move(stream_body.take)),
      batch_end_(std::move(stream_body.batch_end)),
      batches_(batch_end_ ? batches : nullptr) {}

void EasyTransfer::end_batch() {
  in_batch_ = false;
  if (batch_end_) batch_end_();
}

std::optional<HttpFailure> EasyTransfer::prepare(const std::string& user_agent) {
  const Result<CurlLibrary>& library = curl_library();
  if (!library) return HttpFailure{HttpFailureKind::other, library.error()};
  const CurlLibrary& api = *library;
  api_ = &api;
  curl_ = std::unique_ptr<CURL, CurlDeleter>(api.easy_init(), CurlDeleter{&api});
  header_list_ = std::unique_ptr<curl_slist, SlistDeleter>(nullptr, SlistDeleter{&api});
  mime_ = std::unique_ptr<curl_mime, MimeDeleter>(nullptr, MimeDeleter{&api});
  if (!curl_) return HttpFailure{HttpFailureKind::other, "could not start an HTTP transfer"};
  CURL* curl = curl_.get();
  const HttpRequest& request = request_;
  const char* protocols = request.https_only ? "https" : "http,https";
  api.easy_setopt(curl, CURLOPT_PRIVATE, this);
  api.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A proxy's answer to CONNECT is not the response: keep it from the head sink.
  api.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_detail_);
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  api.easy_setopt(curl, CURLOPT_MAXREDIRS, request.max_redirects);
  api.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, this);
  api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  api.easy_setopt(curl, CURLOPT_HEADERDATA, this);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.timeout.count() > 0) {
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  }
  if (request.connect_timeout.count() > 0) {
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  }

  method_ = request.method.empty() ? "GET" : request.method;
  std::transform(method_.begin(), method_.end(), method_.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (method_ == "HEAD") {
    api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (!form_.empty()) {
    if (method_ != "POST") api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method_.c_str());
    if (auto refused = attach_form()) return refused;
  } else if (!request.body_pieces.empty()) {
    if (method_ != "POST") api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method_.c_str());
    pieces_cursor_ = PiecesCursor{};
    api.easy_setopt(curl, CURLOPT_POST, 1L);
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body_pieces.size()));
    api.easy_setopt(curl, CURLOPT_READFUNCTION, read_body_pieces);
    api.easy_setopt(curl, CURLOPT_READDATA, this);
    api.easy_setopt(curl, CURLOPT_SEEKFUNCTION, seek_body_pieces);
    api.easy_setopt(curl, CURLOPT_SEEKDATA, this);
  } else if (method_ != "GET" || !request.body.empty()) {
    if (method_ != "POST") api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method_.c_str());
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  }

  // A header set by the caller replaces libcurl's own; an empty "Expect"
  // keeps libcurl from waiting for "100 Continue" on larger bodies.
  auto append_header = [&](const std::string& line) {
    curl_slist* next = api.slist_append(header_list_.get(), line.c_str());
    if (next != nullptr) {
      (void)header_list_.release();
      header_list_.reset(next);
    }
  };
  bool has_user_agent = false;
  bool has_expect = false;
  for (const auto& header : request.headers) {
    if (header.name.find_first_of("\r\n:") != std::string::npos ||
        header.value.find_first_of("\r\n") != std::string::npos) {
      return HttpFailure{HttpFailureKind::other, "invalid HTTP header: " + header.name};
    }
    if (ascii_equal_ignoring_case(header.name, "User-Agent")) has_user_agent = true;
    if (ascii_equal_ignoring_case(header.name, "Expect")) has_expect = true;
    // "Name;" is libcurl's way of sending a header with an empty value.
    append_header(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  if (!has_user_agent) append_header("User-Agent: " + user_agent);
  if (!has_expect) append_header("Expect:");
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, header_list_.get());
  return std::nullopt;
}

std::optional<HttpFailure> EasyTransfer::attach_form() {
  mime_.reset(api_->mime_init(curl_.get()));
  if (!mime_) return HttpFailure{HttpFailureKind::other, "could not start a multipart body"};
  // The cursors are made up front: libcurl keeps pointers to them.
  form_cursors_.clear();
  form_cursors_.reserve(form_.size());
  for (const HttpFormPart& part : form_) {
    form_cursors_.push_back(FormCursor{part.data, 0});
    curl_mimepart* mime_part = api_->mime_addpart(mime_.get());
    if (mime_part == nullptr) return HttpFailure{HttpFailureKind::other, "could not add a multipart part"};
    CURLcode code = api_->mime_name(mime_part, part.name.c_str());
    if (code == CURLE_OK && !part.file_name.empty()) {
      code = api_->mime_filename(mime_part, part.file_name.c_str());
    }
    if (code == CURLE_OK && !part.content_type.empty()) {
      if (part.content_type.find_first_of("\r\n") != std::string::npos) {
        return HttpFailure{HttpFailureKind::other, "invalid content type of multipart part: " + part.name};
      }
      code = api_->mime_type(mime_part, part.content_type.c_str());
    }
    if (code == CURLE_OK) {
      code = api_->mime_data_cb(mime_part, static_cast<curl_off_t>(part.data.size()), read_form_part,
                               seek_form_part, nullptr, &form_cursors_.back());
    }
    if (code != CURLE_OK) {
      return HttpFailure{HttpFailureKind::other,
                         "multipart part " + part.name + ": " + std::string(api_->easy_strerror(code))};
    }
  }
  api_->easy_setopt(curl_.get(), CURLOPT_MIMEPOST, mime_.get());
  return std::nullopt;
}

size_t EasyTransfer::read_form_part(char* buffer, size_t size, size_t count, void* user) {
  auto* cursor = static_cast<FormCursor*>(user);
  const std::size_t taken = std::min(size * count, cursor->data.size() - cursor->offset);
  std::copy_n(cursor->data.data() + cursor->offset, taken, buffer);
  cursor->offset += taken;
  return taken;
}

int EasyTransfer::seek_form_part(void* user, curl_off_t offset, int origin) {
  auto* cursor = static_cast<FormCursor*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > cursor->data.size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  cursor->offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

size_t EasyTransfer::read_body_pieces(char* buffer, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<EasyTransfer*>(user);
  const std::vector<std::string_view>& pieces = transfer->request_.body_pieces.pieces;
  PiecesCursor& cursor = transfer->pieces_cursor_;
  const std::size_t room = size * count;
  std::size_t taken = 0;
  while (taken < room && cursor.piece < pieces.size()) {
    const std::string_view piece = pieces[cursor.piece];
    const std::size_t part = std::min(room - taken, piece.size() - cursor.offset);
    std::copy_n(piece.data() + cursor.offset, part, buffer + taken);
    taken += part;
    cursor.offset += part;
    if (cursor.offset == piece.size()) {
      ++cursor.piece;
      cursor.offset = 0;
    }
  }
  return taken;
}

int EasyTransfer::seek_body_pieces(void* user, curl_off_t offset, int origin) {
  auto* transfer = static_cast<EasyTransfer*>(user);
  const std::vector<std::string_view>& pieces = transfer->request_.body_pieces.pieces;
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  std::size_t rest = static_cast<std::size_t>(offset);
  PiecesCursor cursor;
  while (cursor.piece < pieces.size() && rest >= pieces[cursor.piece].size()) {
    rest -= pieces[cursor.piece].size();
    ++cursor.piece;
  }
  if (rest != 0 && cursor.piece == pieces.size()) return CURL_SEEKFUNC_CANTSEEK;
  cursor.offset = rest;
  transfer->pieces_cursor_ = cursor;
  return CURL_SEEKFUNC_OK;
}

void EasyTransfer::mark_started(Clock::time_point now) {
  started_ = now;
  last_activity_ = now;
}

std::optional<Clock::time_point> EasyTransfer::next_deadline() const {
  if (!head_complete_ && request_.head_timeout.count() > 0) return started_ + request_.head_timeout;
  if (head_complete_ && !paused_ && request_.idle_timeout.count() > 0)
    return last_activity_ + request_.idle_timeout;
  return std::nullopt;
}

bool EasyTransfer::timed_out(Clock::time_point now) {
  if (!head_complete_ && request_.head_timeout.count() > 0 && now >= started_ + request_.head_timeout) {
    timed_out_head_ = true;
    return true;
  }
  // A transfer paused by its receiver is not silent: the receiver holds it back.
  if (head_complete_ && !paused_ && request_.idle_timeout.count() > 0 &&
      now >= last_activity_ + request_.idle_timeout) {
    timed_out_idle_ = true;
    return true;
  }
  return false;
}

void EasyTransfer::resume(Clock::time_point now) {
  paused_ = false;
  last_activity_ = now;
}

// The final head is complete at the blank line that ends a header block of a
// status of 200 or more that is not a redirect about to be followed.
bool EasyTransfer::complete_head() {
  long status = 0;
  api_->easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return true;
  if (request_.follow_redirects && status >= 300 && status < 400 && saw_location_) return true;
  head_complete_ = true;
  last_activity_ = Clock::now();
  response_.status = static_cast<int>(status);
  if (journal_ != nullptr) journal_->note(TransferJournal::Step::head, journal_id_, status);
  const bool success = status >= 200 && status <= 299;
  body_limit_ = !success && request_.max_error_body_bytes != 0 ? request_.max_error_body_bytes
                                                               : request_.max_body_bytes;
  if (request_.on_head && !request_.on_head(response_)) {
    head_refused_ = true;
    return false;
  }
  return true;
}

size_t EasyTransfer::on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<EasyTransfer*>(user);
  const std::size_t length = size * count;
  transfer->last_activity_ = Clock::now();
  if (!transfer->head_complete_ && !transfer->complete_head()) return 0;
  // Only the part within the limit is delivered; crossing it ends the transfer here.
  std::size_t taken = length;
  bool crosses = false;
  const std::size_t limit = transfer->body_limit_;
  if (limit != 0 && length > limit - transfer->received_) {
    taken = limit - transfer->received_;
    crosses = true;
  }
  if (taken > 0) {
    const std::string_view piece(data, taken);
    if (transfer->request_.on_body) {
      if (!transfer->request_.on_body(piece)) {
        transfer->sink_stopped_ = true;
        return 0;
      }
    } else if (transfer->stream_body_) {
      switch (transfer->stream_body_(piece)) {
        case BodyTake::taken:
          if (transfer->batches_ != nullptr && !transfer->in_batch_) {
            transfer->in_batch_ = true;
            transfer->batches_->push_back(transfer);
          }
          break;
        case BodyTake::full:
          transfer->paused_ = true;
          return CURL_WRITEFUNC_PAUSE;  // libcurl keeps the piece and hands it over again
        case BodyTake::refused:
          transfer->sink_stopped_ = true;
          return 0;
      }
    } else {
      transfer->response_.body.append(data, taken);
    }
  }
  transfer->received_ += taken;
  transfer->too_large_ = crosses;
  return crosses ? 0 : length;  // 0 makes libcurl stop with a write error
}

size_t EasyTransfer::on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<EasyTransfer*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new response starts (after a redirect or an interim 1xx): keep only
    // the headers of the last one.
    transfer->response_.headers.clear();
    transfer->saw_location_ = false;
    return length;
  }
  if (trim_header_text(line).empty()) {
    if (transfer->head_complete_) return length;  // trailers end
    return transfer->complete_head() ? length : 0;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  transfer->response_.headers.push_back({std::string(trim_header_text(line.substr(0, colon))),
                                         std::string(trim_header_text(line.substr(colon + 1)))});
  if (ascii_equal_ignoring_case(transfer->response_.headers.back().name, "Location")) transfer->saw_location_ = true;
  return length;
}

HttpOutcome EasyTransfer::outcome(CURLcode code) {
  HttpOutcome outcome;
  auto fail = [&outcome](HttpFailureKind kind, std::string text) -> HttpOutcome {
    outcome.failure = HttpFailure{kind, std::move(text)};
    return std::move(outcome);
  };
  if (cancelled_) return fail(HttpFailureKind::cancelled, "the request was cancelled");
  outcome.response = std::move(response_);
  if (timed_out_head_) {
    return fail(HttpFailureKind::timeout, "no response head within " + millis_text(request_.head_timeout));
  }
  if (timed_out_idle_) {
    return fail(HttpFailureKind::timeout, "no response data for " + millis_text(request_.idle_timeout));
  }
  if (too_large_) {
    const bool success = outcome.response.status >= 200 && outcome.response.status <= 299;
    return fail(HttpFailureKind::too_large, std::string(success ? "response" : "error response") +
                                                " body exceeds the limit of " + byte_count_text(body_limit_));
  }
  if (sink_stopped_) return fail(HttpFailureKind::body, "the response body was refused by its receiver");
  if (head_refused_) return fail(HttpFailureKind::other, "the response was refused by its receiver");
  if (code != CURLE_OK) {
    std::string message = api_->easy_strerror(code);
    std::string_view detail = trim_header_text(error_detail_);
    if (!detail.empty() && detail != message) message.append(": ").append(detail);
    return fail(classify(code, head_complete_), std::move(message));
  }
  long status = 0;
  api_->easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &status);
  outcome.response.status = static_cast<int>(status);
  return outcome;
}

}  // namespace quorvex::http::detail
