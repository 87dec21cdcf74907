#include "testing/local_duckduckgo.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace quorvex::testing {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string form_decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string url_encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string html_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string shown_address(const std::string& url) {
  const std::size_t scheme = url.find("://");
  return scheme == std::string::npos ? url : url.substr(scheme + 3);
}

}  // namespace

std::string form_field(const std::string& body, const std::string& name) {
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (form_decode(pair.substr(0, equals)) == name) {
      return equals == std::string::npos ? std::string() : form_decode(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return {};
}

std::string LocalDuckDuckGo::result_page(const std::string& query, const std::vector<CannedSearchResult>& results) {
  std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escape(query) +
                     " at DuckDuckGo</title>\n</head>\n<body>\n<div id=\"links\" class=\"results\">\n";
  if (results.empty()) {
    page += "  <div class=\"no-results\">No results found for <b>" + html_escape(query) + "</b>.</div>\n";
  } else {
    page +=
        "  <div class=\"result results_links results_links_deep result--ad web-result \">\n"
        "    <div class=\"links_main links_deep result__body\">\n"
        "      <h2 class=\"result__title\"><a rel=\"nofollow\" class=\"result__a\" "
        "href=\"https://ads.example.com/click?id=7\">Sponsored result</a></h2>\n"
        "      <a class=\"result__snippet\" href=\"https://ads.example.com/click?id=7\">Buy now.</a>\n"
        "    </div>\n  </div>\n";
  }
  int rut = 0;
  for (const CannedSearchResult& result : results) {
    const std::string link = "//duckduckgo.com/l/?uddg=" + url_encode(result.url) + "&amp;rut=" + std::to_string(++rut);
    page +=
        "  <div class=\"result results_links results_links_deep web-result \">\n"
        "    <div class=\"links_main links_deep result__body\">\n"
        "      <h2 class=\"result__title\">\n"
        "        <a rel=\"nofollow\" class=\"result__a\" href=\"" +
        link + "\">" + result.title +
        "</a>\n"
        "      </h2>\n"
        "      <div class=\"result__extras\"><div class=\"result__extras__url\">\n"
        "        <a class=\"result__url\" href=\"" +
        link + "\">\n          " + html_escape(shown_address(result.url)) +
        "\n        </a>\n"
        "      </div></div>\n"
        "      <a class=\"result__snippet\" href=\"" +
        link + "\">" + result.snippet +
        "</a>\n"
        "      <div class=\"clear\"></div>\n"
        "    </div>\n  </div>\n";
  }
  page += "</div>\n</body>\n</html>\n";
  return page;
}

LocalDuckDuckGo::LocalDuckDuckGo() {
  server_.route("POST", "/html/", [script = script_](const RecordedRequest& request, HttpResponseWriter& out) {
    const std::string query = form_field(request.body, "q");
    std::vector<CannedSearchResult> results;
    {
      std::lock_guard<std::mutex> lock(script->mutex);
      if (auto status = script->statuses.find(query); status != script->statuses.end()) {
        out.respond(status->second, "<html><body>Service unavailable.</body></html>", "text/html");
        return;
      }
      if (auto found = script->results.find(query); found != script->results.end()) results = found->second;
    }
    out.respond(200, result_page(query, results), "text/html; charset=UTF-8");
  });
}

void LocalDuckDuckGo::set_results(const std::string& query, std::vector<CannedSearchResult> results) {
  std::lock_guard<std::mutex> lock(script_->mutex);
  script_->results[query] = std::move(results);
}

void LocalDuckDuckGo::set_status(const std::string& query, int status) {
  std::lock_guard<std::mutex> lock(script_->mutex);
  script_->statuses[query] = status;
}

std::vector<std::string> LocalDuckDuckGo::queries() const {
  std::vector<std::string> queries;
  for (const RecordedRequest& request : server_.requests()) queries.push_back(form_field(request.body, "q"));
  return queries;
}

}  // namespace quorvex::testing
