#pragma once
// One HTTP exchange as a libcurl easy handle: its options, its head and body
// callbacks (limits, sinks, the final head after redirects), its head and
// idle time-outs, and the wording of its outcome. The blocking client
// (HttpClient) drives one on a multi handle of its own; the transfer loop
// (TransferLoop) drives many on one. Internal to the HTTP client.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/curl_library.h"
#include "http/http_client.h"
#include "http/http_form.h"
#include "http/stream_body.h"
#include "http/transfer_journal.h"

namespace quorvex::http::detail {

using Clock = std::chrono::steady_clock;

struct CurlDeleter {
  const CurlLibrary* curl = nullptr;
  void operator()(CURL* handle) const { curl->easy_cleanup(handle); }
};
struct SlistDeleter {
  const CurlLibrary* curl = nullptr;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
struct MimeDeleter {
  const CurlLibrary* curl = nullptr;
  void operator()(curl_mime* mime) const { curl->mime_free(mime); }
};

class EasyTransfer {
 public:
  // `stream_body` is used when the request has no body sink of its own: it
  // may answer BodyTake::full, which pauses the transfer (paused() is then
  // true) until resume().
  EasyTransfer(HttpRequest request, StreamBodySink stream_body = {});
  // The same with a sink that hears where each hand-over ends: every piece `stream_body.take`
  // takes puts the transfer once on `*batches` (the driver's list, kept while it drives the
  // transfer), and the driver calls end_batch() on each transfer of the list after every libcurl
  // call that may have handed pieces over.
  EasyTransfer(HttpRequest request, BatchedBodySink stream_body, std::vector<EasyTransfer*>* batches);
  EasyTransfer(const EasyTransfer&) = delete;
  EasyTransfer& operator=(const EasyTransfer&) = delete;

  // Sends these parts as the body, multipart/form-data, in place of the
  // request's own body; call before prepare().
  void set_form(std::vector<HttpFormPart> parts) { form_ = std::move(parts); }

  // Opens libcurl when no exchange has yet (curl_library()) and makes the easy handle; the
  // failure when the request cannot be sent, or libcurl cannot be opened.
  std::optional<HttpFailure> prepare(const std::string& user_agent);

  // The libcurl the handle was made by; set once prepare() succeeded.
  const CurlLibrary& curl() const { return *api_; }
  CURL* handle() const { return curl_.get(); }
  const HttpRequest& request() const { return request_; }

  // Starts the head time-out's clock.
  void mark_started(Clock::time_point now);
  // True when a head or idle time-out has passed at `now` (the outcome then says which).
  bool timed_out(Clock::time_point now);
  // The next moment timed_out() may turn true; none: no time-out pending.
  std::optional<Clock::time_point> next_deadline() const;

  bool paused() const { return paused_; }
  // Clears the pause (the caller then unpauses the handle); the idle clock starts again.
  void resume(Clock::time_point now);
  void mark_cancelled() { cancelled_ = true; }
  // Notes the final head's arrival in a transfer loop's journal, as exchange `id`.
  void set_journal(TransferJournal* journal, std::uint64_t id) {
    journal_ = journal;
    journal_id_ = id;
  }
  // Tells the sink that the pieces it took since the last call are all libcurl handed over at
  // one go; the transfer may then be put on the driver's list again.
  void end_batch();

  // The outcome once libcurl finished with `code` (or the exchange was ended
  // by a time-out or a cancellation).
  HttpOutcome outcome(CURLcode code);

 private:
  static size_t on_body(char* data, size_t size, size_t count, void* user);
  static size_t on_header(char* data, size_t size, size_t count, void* user);
  bool complete_head();
  // Sets the form parts as a multipart body; the failure when a part cannot be made.
  std::optional<HttpFailure> attach_form();

  // Where libcurl stands in one form part's bytes (they stay in form_).
  struct FormCursor {
    std::string_view data;
    std::size_t offset = 0;
  };
  static size_t read_form_part(char* buffer, size_t size, size_t count, void* user);
  static int seek_form_part(void* user, curl_off_t offset, int origin);

  // Where libcurl stands in the request's body pieces (they stay in request_.body_pieces).
  struct PiecesCursor {
    std::size_t piece = 0;
    std::size_t offset = 0;  // within the piece
  };
  static size_t read_body_pieces(char* buffer, size_t size, size_t count, void* user);
  static int seek_body_pieces(void* user, curl_off_t offset, int origin);

  HttpRequest request_;
  StreamBodySink stream_body_;
  std::function<void()> batch_end_;
  std::vector<EasyTransfer*>* batches_ = nullptr;
  bool in_batch_ = false;  // on `*batches_`
  std::vector<HttpFormPart> form_;
  const CurlLibrary* api_ = nullptr;
  std::unique_ptr<CURL, CurlDeleter> curl_;
  std::unique_ptr<curl_slist, SlistDeleter> header_list_;
  std::unique_ptr<curl_mime, MimeDeleter> mime_;
  std::vector<FormCursor> form_cursors_;
  PiecesCursor pieces_cursor_;
  std::string method_;
  char error_detail_[CURL_ERROR_SIZE] = {0};

  HttpResponse response_;
  std::size_t received_ = 0;
  std::size_t body_limit_ = 0;  // of the final response, known once its head is complete; 0: none
  bool too_large_ = false;
  bool sink_stopped_ = false;
  bool head_refused_ = false;
  bool head_complete_ = false;
  bool saw_location_ = false;
  bool cancelled_ = false;
  bool timed_out_head_ = false;
  bool timed_out_idle_ = false;
  bool paused_ = false;
  Clock::time_point started_;
  Clock::time_point last_activity_;
  TransferJournal* journal_ = nullptr;
  std::uint64_t journal_id_ = 0;
};

}  // namespace quorvex::http::detail
