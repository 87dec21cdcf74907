#include "platform/gtk/page_transport.h"

#include <charconv>

#include "platform/gtk/page_address.h"
#include "support/json.h"

namespace quorvex::platform::gtk {
namespace {

// Plain ES2017, run as written before any of the page's scripts. Its arguments: the window's key,
// the two addresses and the two header names.
constexpr std::string_view kPreludeBody = R"JS((function (key, callsAddress, feedAddress, keyHeader, documentHeader) {
  'use strict';
  // Taken before the page's own scripts run, so that nothing they do changes the transport.
  var fetchPage = window.fetch.bind(window);
  var encoder = new TextEncoder();
  var random = new Uint8Array(16);
  window.crypto.getRandomValues(random);
  var documentId = '';
  for (var i = 0; i < random.length; i++) documentId += (random[i] + 256).toString(16).slice(1);
  var headers = {};
  headers[keyHeader] = key;
  headers[documentHeader] = documentId;
  var leaving = false;
  window.addEventListener('pagehide', function () { leaving = true; });

  function ipc() { return window.__QUORVEX_IPC__; }
  function reasonText(error) { return error && error.message ? error.message : String(error); }

  // ---- calls: the texts posted in one task, or while a post is on its way, go in one post ----
  var queued = [];
  var posting = false;
  var scheduled = false;

  // A post that did not arrive fails the calls it carried, so that none waits for ever.
  function refuse(batch, reason) {
    var target = ipc();
    if (!target || typeof target.settle !== 'function') return;
    batch.forEach(function (text) {
      var id;
      try { id = JSON.parse(text).id; } catch (error) { return; }
      if (typeof id === 'number') target.settle(id, false, reason);
    });
  }

  function postQueued() {
    scheduled = false;
    if (posting || queued.length === 0) return;
    var batch = queued;
    queued = [];
    var parts = [];
    var size = 0;
    batch.forEach(function (text) {
      var bytes = encoder.encode(text);
      var head = encoder.encode(bytes.length + '\n');
      parts.push(head, bytes);
      size += head.length + bytes.length;
    });
    var body = new Uint8Array(size);
    var at = 0;
    parts.forEach(function (part) { body.set(part, at); at += part.length; });
    posting = true;
    fetchPage(callsAddress, { method: 'POST', headers: headers, body: body, cache: 'no-store' }).then(function (response) {
      if (!response.ok) refuse(batch, 'the desktop refused the call (' + response.status + ')');
    }, function (error) {
      if (!leaving) refuse(batch, 'the desktop transport failed: ' + reasonText(error));
    }).then(function () {
      posting = false;
      postQueued();
    });
  }

  window.__QUORVEX_TRANSPORT__ = {
    post: function (text) {
      queued.push(String(text));
      if (scheduled || posting) return;
      scheduled = true;
      Promise.resolve().then(postQueued);
    },
  };

  // ---- answers and events: each handed over in a task of its own ----
  var records = [];
  var handing = false;
  var turnEnded = null;
  var port = new MessageChannel();
  var wakers = [];
  port.port1.onmessage = function () { wakers.shift()(); };
  // Resolves in a later task, once what the last record set going (its promises' reactions) has run.
  function nextTurn() {
    return new Promise(function (resolve) {
      wakers.push(resolve);
      port.port2.postMessage(null);
    });
  }

  function hand(line) {
    var record;
    try {
      record = JSON.parse(line);
    } catch (error) {
      console.error('[desktop] a record of the feed is not JSON: ' + reasonText(error));
      return;
    }
    var target = ipc();
    if (!target) return;
    try {
      if (Array.isArray(record)) target.settle(record[0], record[1], record[2]);
      else target.event(record);
    } catch (error) {
      console.error('[desktop] a record of the feed failed: ' + reasonText(error));
    }
  }

  async function handOver() {
    handing = true;
    for (var next = 0; next < records.length; next++) {
      if (turnEnded) await turnEnded;
      hand(records[next]);
      records[next] = undefined;
      turnEnded = nextTurn();
    }
    records = [];
    handing = false;
  }

  var reopenings = 0;
  function feedFailed(error) {
    if (leaving) return;
    console.error('[desktop] the feed failed: ' + reasonText(error));
    if (reopenings++ < 3) openFeed();
  }

  function openFeed() {
    fetchPage(feedAddress, { headers: headers, cache: 'no-store' }).then(function (response) {
      if (!response.ok || !response.body) {
        if (!leaving) console.error('[desktop] the feed was refused (' + response.status + ')');
        return;
      }
      var reader = response.body.getReader();
      var decoder = new TextDecoder();
      var pieces = [];
      // Each read starts the next itself rather than returning it: returned reads would lock each read's
      // promise to the next one's, a chain of one promise per chunk kept for as long as the feed lasts
      // (the document's whole life).
      function readNext() {
        reader.read().then(take).catch(feedFailed);
      }
      function take(step) {
        if (step.done) {
          // The core ended the feed while this document lives: it opens it again (a few times at most
          // without a record between, as after a failed read).
          if (!leaving && reopenings++ < 3) openFeed();
          return;
        }
        var text = decoder.decode(step.value, { stream: true });
        var start = 0;
        var found = false;
        for (var at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', start)) {
          pieces.push(text.slice(start, at));
          records.push(pieces.join(''));
          pieces = [];
          start = at + 1;
          found = true;
        }
        if (start < text.length) pieces.push(text.slice(start));
        if (found) {
          reopenings = 0;
          if (!handing) handOver();
        }
        readNext();
      }
      readNext();
    }).catch(feedFailed);
  }
  openFeed();
}))JS";

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string page_transport_prelude(const std::string& key) {
  std::string script(kPreludeBody);
  script += "(";
  script += Json(key).dump();
  script += ", ";
  script += Json(page_address(kPageCallsPath)).dump();
  script += ", ";
  script += Json(page_address(kPageFeedPath)).dump();
  script += ", ";
  script += Json(kPageKeyHeader).dump();
  script += ", ";
  script += Json(kPageDocumentHeader).dump();
  script += ");\n";
  return script;
}

std::optional<std::vector<std::string>> read_posted_messages(std::string_view body) {
  std::vector<std::string> messages;
  while (!body.empty()) {
    const std::size_t line_end = body.find('\n');
    if (line_end == std::string_view::npos || line_end == 0 || line_end > 20) return std::nullopt;
    std::size_t count = 0;
    const char* first = body.data();
    const char* last = body.data() + line_end;
    auto [end, error] = std::from_chars(first, last, count);
    if (error != std::errc() || end != last) return std::nullopt;
    body.remove_prefix(line_end + 1);
    if (count > body.size()) return std::nullopt;
    messages.emplace_back(body.substr(0, count));
    body.remove_prefix(count);
  }
  return messages;
}

bool is_document_id(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

}  // namespace quorvex::platform::gtk
