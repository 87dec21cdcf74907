#pragma once
// A Remote Control broker on 127.0.0.1 for tests: a WebSocket server (plain, or TLS with a generated
// test CA) that speaks the broker's side to a desktop (`/v1/tunnel/cli`) and to phone pages
// (`/v1/tunnel/browser`), and lets a test play the phone from C++.
//
//   TestBroker broker({.heartbeat_interval_ms = 5000});
//   ... enable Remote Control with brokerUrl = broker.cli_url() ...
//   ASSERT_TRUE(broker.wait_for_desktop(20s));
//   Json result = broker.command({{"type", "list_directories"}, {"workspaceRootPath", root}});
//   EXPECT_EQ(result["type"], "done");
//
// Desktop side: the desktop's first message is its "hello"; each hello is answered with
// `hello_acks` {"type":"hello_ack","payload":{"heartbeatIntervalMs": <heartbeat_interval_ms>}}, its
// "ping" with {"type":"pong"} when `pong_desktop_pings` is set. Every message a desktop sends is kept
// with its arrival time. A desktop's "presence" and "event" messages reach every phone page of its
// tunnel as {"type":"event","event","payload"}; its "response" {clientId, messageId, payload} reaches
// the page with that clientId as {"type":"response","messageId","payload"} and is kept by messageId.
//
// Phone side: a page says {"type":"hello","role":"browser","tunnelId","clientId"} and is answered
// {"type":"hello_ack","payload":{"connected","cliOnline","heartbeatIntervalMs"}}; its {"type":"command",
// "messageId","payload"} goes to the tunnel's desktop as {"type":"command","message_id","client_id",
// "payload"}; when no desktop of the tunnel is online it is answered at once with {"type":"response",
// "messageId","payload":{"type":"error","text":"Tunnel disconnected","extra":null}}. Its "ping" is
// answered with "pong". Pages of a tunnel hear {"type":"event","event":"tunnel_status","payload":
// {"connected"}} when its desktop comes or goes. Every message the broker sends carries "v" 1 and
// "createdAt" (milliseconds since the Unix epoch).
//
// With `desktop_upgrade_status` set, desktops are refused at the upgrade with that HTTP status.
//
// HTTP on the same port: GET /v1/tunnel/status?tunnelId=.. answers {"connected"}; POST
// /api/remote/register-tunnel keeps the JSON body under its tunnelId and answers {"ok":true}; GET
// /api/remote/tunnels answers {"tunnels":[the kept bodies]}; any other GET is a file of
// `static_folder`, and a path without a file of that name that has no extension (/remote/, /rc) is
// answered with its index.html. Files are served with the browser edition's content security policy
// that the front end's build wrote beside them (page-policy.json), as the page server sends it.
//
// The broker runs on a thread of its own; every method may be called from any thread.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace quorvex::testing {

struct TestBrokerOptions {
  // The port on 127.0.0.1 to listen on; 0 lets the system pick one. A broker started again on the
  // port of one that stopped stands in for a restarted broker.
  unsigned short port = 0;
  // Serve TLS with a certificate for 127.0.0.1 signed by a test CA written into `tls_folder`.
  bool tls = false;
  std::filesystem::path tls_folder;
  // The front end served to phone pages; empty: no files.
  std::filesystem::path static_folder;
  // The hello_ack's `heartbeatIntervalMs` exactly as sent: a number, or a text or a negative
  // number for desktops that must ignore it.
  Json heartbeat_interval_ms = 15000;
  // hello_acks sent for each desktop hello: 0 none, 2 a second one right after the first.
  int hello_acks = 1;
  bool pong_desktop_pings = false;
  // Not 0: every desktop upgrade is answered with this HTTP status (503, say) and a JSON body.
  unsigned desktop_upgrade_status = 0;
};

// How bytes written beneath the WebSocket layer go out: in pieces of these sizes, taken in turn and
// over again (none: all at once), with `pause` after each piece but the last; as a slow or loaded link.
struct RawPieces {
  std::vector<std::size_t> sizes;
  std::chrono::milliseconds pause{0};
};

struct ReceivedMessage {
  Json message;
  std::chrono::steady_clock::time_point at;
};

class TestBroker {
 public:
  explicit TestBroker(TestBrokerOptions options = {});
  ~TestBroker();
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  unsigned short port() const;
  std::string cli_url() const;      // "ws://127.0.0.1:<port>/v1/tunnel/cli" ("wss://" with TLS)
  std::string browser_url() const;  // ".../v1/tunnel/browser"
  std::string http_base() const;    // "http://127.0.0.1:<port>" ("https://" with TLS)
  std::filesystem::path ca_file() const;  // the test CA's PEM file; empty without TLS

  // --- the desktop's side ---

  // True once a desktop is connected and its hello arrived (after drop_desktop(): the next one).
  bool wait_for_desktop(std::chrono::milliseconds wait);
  // Desktop WebSocket connections accepted so far, and those the desktop ended with a close frame.
  int desktop_connections() const;
  int desktop_close_frames() const;
  // The next message of that type from any desktop that this call has not returned before.
  std::optional<Json> next_desktop_message(std::string_view type, std::chrono::milliseconds wait);
  // Every message of that type desktops sent so far, in arrival order ("" for all).
  std::vector<Json> desktop_messages(std::string_view type) const;
  std::vector<ReceivedMessage> desktop_received(std::string_view type) const;
  // Sends to the current desktop: a JSON object gets "v" and "createdAt" unless it has them; text is
  // sent as it is (a frame that is not JSON, say). Nothing happens without a desktop.
  void send_to_desktop(Json message);
  void send_text_to_desktop(std::string text);
  // The message as a single frame, however long (messages are otherwise sent in fragments).
  void send_one_frame_to_desktop(Json message);
  // Writes bytes to the current desktop's connection beneath the WebSocket layer (a frame made by
  // hand: a header that announces more than follows, say), after what was sent before, in `pieces`.
  // Nothing the WebSocket layer writes of its own (the pong that answers the desktop's ping, the
  // echo of its close) gets between the bytes of one call: it waits until they are all out, as it
  // waits behind a message. So a frame made by hand that comes in many pieces goes in one call.
  void send_raw_to_desktop(std::string bytes, RawPieces pieces = {});
  // The status code of the next close frame with which a desktop ended its connection, that this
  // call has not returned before; none within the wait.
  std::optional<int> next_desktop_close_code(std::chrono::milliseconds wait);
  // Ends the current desktop's connection: with a close frame, or by dropping the socket.
  void drop_desktop(bool close_frame);
  // Ends the current desktop's connection with a close frame of that status code and reason.
  void close_desktop(int code, std::string reason);
  // Stops reading the current desktop's connection and holds it open until the broker ends: what the
  // desktop sends from now on, its close frame too, is never read nor answered, while what the broker
  // sends still goes out (send_raw_to_desktop) and new connections are served as ever; as a broker
  // whose one connection hung.
  void stall_desktop();
  // Holds the broker still until thaw(): connections stay open, nothing is read or answered (not
  // even WebSocket pings), new connections wait in the listen queue; as a hung broker process.
  void freeze();
  void thaw();
  // Desktop upgrades answered with `desktop_upgrade_status` so far.
  int refused_upgrades() const;
  // Closes the listener (connections are then refused) or opens it again on the same port.
  void refuse_connections(bool refuse);

  // --- playing the phone ---

  // Sends {"type":"command","message_id","client_id","payload"} to the current desktop and returns
  // the message id it made ("" when `with_message_id` is false; `client_id` is left out when empty).
  std::string send_command(Json payload, std::optional<std::string> client_id = "phone",
                           bool with_message_id = true);
  // The first response payload for that message whose type is not "output".
  std::optional<Json> wait_result(const std::string& message_id, std::chrono::milliseconds wait);
  // The texts of the "output" responses for that message so far.
  std::vector<std::string> outputs(const std::string& message_id) const;
  // send_command() then wait_result(); null when no result came within the wait.
  Json command(Json payload, std::chrono::milliseconds wait = std::chrono::seconds(30));

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace quorvex::testing
