#pragma once
// The settings the start-up takes from the environment besides the folders
// (app_paths.h): handed to the features that need them, read nowhere else.

#include <optional>
#include <string>

namespace quorvex::ports {

struct AppSettings {
  std::optional<std::string> search_path;  // PATH: where programs are looked up by name
  std::optional<std::string> terminal;     // TERMINAL: the user's terminal program
  // Addresses of outside services, each when its variable moves it (tests point them at 127.0.0.1).
  std::optional<std::string> openrouter_url;      // QUORVEX_OPENROUTER_URL
  std::optional<std::string> house_base_url;      // QUORVEX_HOUSE_BASE_URL
  std::optional<std::string> owner_catalog_host;  // QUORVEX_OWNER_CATALOG_HOST
  std::optional<std::string> update_endpoint;     // QUORVEX_UPDATE_ENDPOINT, as set (empty counts as none)
  // The key update packages must be signed with (base64 of a minisign public key file); unset: the
  // key built in (tests sign packages with a key of their own).
  std::optional<std::string> update_public_key;  // QUORVEX_UPDATE_PUBLIC_KEY
  // The maker's analytics service ("https://host[:port]") a sent chat message is reported to; no
  // default: unset, nothing is reported.
  std::optional<std::string> analytics_url;  // QUORVEX_ANALYTICS_URL
  // The maker's referral service ("https://host[:port]") a signed-in user's chat turn is reported
  // to; no default: unset, nothing is reported.
  std::optional<std::string> referral_url;  // QUORVEX_REFERRAL_URL
  // Remote Control's addresses, handed to the window's page; no defaults.
  std::optional<std::string> remote_broker_url;    // QUORVEX_REMOTE_BROKER_URL: the broker's desktop WebSocket
  std::optional<std::string> remote_registry_url;  // QUORVEX_REMOTE_REGISTRY_URL: the device registry's base
  std::optional<std::string> remote_page_url;      // QUORVEX_REMOTE_PAGE_URL: the phone page shown as a QR code
  // The Glimmerod analysis service ("https://host[:port]"); no default: unset, no analysis can run.
  std::optional<std::string> glimmerod_url;  // QUORVEX_GLIMMEROD_URL
  // The whiteboard scene service the whiteboard tool posts its scenes to; no default.
  std::optional<std::string> whiteboard_url;  // QUORVEX_WHITEBOARD_URL
  // DuckDuckGo's HTML search host the web research tool searches; none: the public one.
  std::optional<std::string> duckduckgo_url;  // QUORVEX_DUCKDUCKGO_URL
  // The MCP setup job's builder program (a name looked up on PATH, or a path); unset: the builder
  // package's own command name.
  std::optional<std::string> mcp_builder;  // QUORVEX_MCP_BUILDER
  // The longest a model provider may stay silent before and during a turn's streamed reply, in
  // milliseconds; none: the provider client's own time-outs (tests shorten it).
  std::optional<std::string> provider_stall_ms;  // QUORVEX_PROVIDER_STALL_MS
  // The most text (bytes) one streamed reply of a turn may gather, and the longest (milliseconds)
  // it may run; none: the provider client's own limits (tests lower them).
  std::optional<std::string> provider_reply_limit_bytes;  // QUORVEX_PROVIDER_REPLY_LIMIT_BYTES
  std::optional<std::string> provider_reply_limit_ms;     // QUORVEX_PROVIDER_REPLY_LIMIT_MS
  // "1": the agent browser starts without a window (tests, machines without a display).
  std::optional<std::string> agent_browser_headless;  // QUORVEX_AGENT_BROWSER_HEADLESS
  // The peer server's ports, "<first>-<last>", or "0" for a port the system picks (tests);
  // unset: 17834-17850.
  std::optional<std::string> peer_ports;  // QUORVEX_PEER_PORTS
  // The maker's web service ("https://host[:port]") the window reads its update policy from and
  // sends feedback to; no default: unset, neither is done.
  std::optional<std::string> web_service_url;  // QUORVEX_WEB_SERVICE_URL
  // The maker's download page, named by the command line when no app becomes ready.
  std::optional<std::string> download_page_url;  // QUORVEX_DOWNLOAD_PAGE_URL
  // A factor ("0.01") on Remote Control's reconnect waits and heartbeat periods (tests); unset: 1.
  std::optional<std::string> gateway_time_scale;  // QUORVEX_GATEWAY_TIME_SCALE
  // A factor ("0.01") on the microphone recordings' long chunk cuts (tests); unset: 1.
  std::optional<std::string> audio_time_scale;  // QUORVEX_AUDIO_TIME_SCALE
};

}  // namespace quorvex::ports
