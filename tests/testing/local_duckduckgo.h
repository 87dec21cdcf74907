#pragma once
// DuckDuckGo's HTML search endpoint on 127.0.0.1 for tests: POST /html/ with a form field "q"
// answers a result page in the service's own markup (result blocks with redirect links, an
// advertisement first), built from the results set for that query; other queries get the
// service's no-results page. Every request is recorded.
//
//   LocalDuckDuckGo search;
//   search.set_results("rust borrow", {{"The Book", "http://127.0.0.1:4000/book", "Ownership."}});
//   search.set_status("flaky", 503);
//   ... point the app at search.base_url() ...
//   EXPECT_EQ(search.queries(), (std::vector<std::string>{"rust borrow"}));

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/local_http_server.h"

namespace quorvex::testing {

struct CannedSearchResult {
  std::string title;  // HTML allowed, as the service writes it
  std::string url;    // the target; sent behind the service's redirect link
  std::string snippet;
};

class LocalDuckDuckGo {
 public:
  LocalDuckDuckGo();

  std::string base_url() const { return server_.base_url(); }

  void set_results(const std::string& query, std::vector<CannedSearchResult> results);
  // The query is answered with this status and a short error page.
  void set_status(const std::string& query, int status);

  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  // The decoded "q" of every search, in arrival order.
  std::vector<std::string> queries() const;

  // The page served for these results.
  static std::string result_page(const std::string& query, const std::vector<CannedSearchResult>& results);

 private:
  struct Script {
    std::mutex mutex;
    std::map<std::string, std::vector<CannedSearchResult>> results;
    std::map<std::string, int> statuses;
  };
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
  LocalHttpServer server_;
};

// The value of a form field of an application/x-www-form-urlencoded body ("+" and %XX decoded).
std::string form_field(const std::string& body, const std::string& name);

}  // namespace quorvex::testing
