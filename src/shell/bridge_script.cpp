#include "shell/bridge_script.h"

#include "support/json.h"

namespace quorvex::shell::bridge {
namespace {

// Plain ES2019: it runs as written, without a build step, before any of the
// page's modules load. The window label, the Remote Control addresses and the analytics service's
// address are the IIFE's arguments.
constexpr std::string_view kBridgeBody = R"JS((function (windowLabel, remoteControl, analyticsUrl) {
  'use strict';
  if (window.__QUORVEX__ && window.__QUORVEX__.core) return;

  var transport = window.__QUORVEX_TRANSPORT__;
  var nextCallId = 1;
  var pendingCalls = new Map();
  var listenersByEvent = new Map();

  function errorText(error) {
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      if (typeof cmd !== 'string' || cmd.length === 0) {
        reject('invoke needs a command name');
        return;
      }
      if (args === undefined || args === null) args = {};
      if (typeof args !== 'object' || Array.isArray(args)) {
        reject('the arguments of ' + cmd + ' must be an object');
        return;
      }
      if (!transport || typeof transport.post !== 'function') {
        reject('the desktop transport is not available');
        return;
      }
      var id = nextCallId++;
      var text;
      try {
        text = JSON.stringify({ id: id, cmd: cmd, args: args });
      } catch (error) {
        reject(errorText(error));
        return;
      }
      pendingCalls.set(id, { resolve: resolve, reject: reject });
      try {
        transport.post(text);
      } catch (error) {
        pendingCalls.delete(id);
        reject(errorText(error));
      }
    });
  }

  function settle(id, ok, value) {
    var call = pendingCalls.get(id);
    if (!call) return;
    pendingCalls.delete(id);
    if (ok) {
      call.resolve(value);
      return;
    }
    // A refusal of the permission table is a fault of the page: say so even when the caller swallows it.
    if (typeof value === 'string' && / not allowed by ACL$/.test(value)) console.error('[desktop] ' + value);
    call.reject(value);
  }

  function hears(listener, target) {
    if (listener.scope === 'global') return true;
    return target === null || target === undefined || target === '' || target === windowLabel;
  }

  function deliver(message) {
    if (!message || typeof message.event !== 'string') return;
    var listeners = listenersByEvent.get(message.event);
    if (!listeners) return;
    var target = message.target === undefined ? null : message.target;
    // A handler may unlisten (itself or others) while the event is delivered.
    listeners.slice().forEach(function (listener) {
      if (!listener.active || !hears(listener, target)) return;
      try {
        var result = listener.handler({ event: message.event, payload: message.payload, target: target });
        if (result && typeof result.then === 'function') {
          result.then(undefined, function (error) { console.error('[desktop] event handler failed:', error); });
        }
      } catch (error) {
        console.error('[desktop] event handler failed:', error);
      }
    });
  }

  function addListener(event, handler, options, once) {
    if (typeof event !== 'string' || event.length === 0) {
      return Promise.reject('listen needs an event name');
    }
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    var scope = options && options.scope === 'global' ? 'global' : 'window';
    var listener = { handler: handler, scope: scope, active: true };
    var unlisten = function () {
      if (!listener.active) return;
      listener.active = false;
      var listeners = listenersByEvent.get(event);
      if (!listeners) return;
      var index = listeners.indexOf(listener);
      if (index >= 0) listeners.splice(index, 1);
      if (listeners.length === 0) listenersByEvent.delete(event);
    };
    if (once) {
      listener.handler = function (received) {
        unlisten();
        return handler(received);
      };
    }
    if (!listenersByEvent.has(event)) listenersByEvent.set(event, []);
    listenersByEvent.get(event).push(listener);
    return Promise.resolve(unlisten);
  }

  // The web-view address of a local file (asset protocol); the core serves it
  // only when the file lies in one of this window's folders.
  function convertFileSrc(path) {
    var text = String(path);
    var encoded = text.split('/').map(function (part) { return encodeURIComponent(part); }).join('/');
    return 'quorvex-asset://localhost' + (encoded.charAt(0) === '/' ? '' : '/') + encoded;
  }

  var ipc = { settle: settle, event: deliver };
  Object.defineProperty(window, '__QUORVEX_IPC__', { value: Object.freeze(ipc), writable: false, configurable: false });

  window.__QUORVEX__ = {
    metadata: {
      currentWindow: { label: windowLabel },
      currentWebview: { label: windowLabel },
      remoteControl: Object.freeze(remoteControl),
      analyticsUrl: analyticsUrl,
    },
    core: { invoke: invoke, convertFileSrc: convertFileSrc },
    event: {
      listen: function (event, handler, options) { return addListener(event, handler, options, false); },
      once: function (event, handler, options) { return addListener(event, handler, options, true); },
      emit: function (event, payload) {
        return invoke('plugin:event|emit', { event: event, payload: payload === undefined ? null : payload });
      },
      emitTo: function (label, event, payload) {
        return invoke('plugin:event|emit_to',
          { target: label, event: event, payload: payload === undefined ? null : payload });
      },
    },
    window: { label: windowLabel },
  };
}))JS";

OrderedJson text_or_null(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

// A JSON value as a script literal (JSON text; invalid UTF-8 replaced).
std::string script_literal(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace

std::string bridge_script(std::string_view window_label, const RemoteControlAddresses& remote_control,
                          const std::optional<std::string>& analytics_url) {
  OrderedJson addresses = OrderedJson::object();
  addresses["brokerUrl"] = text_or_null(remote_control.broker_url);
  addresses["registryUrl"] = text_or_null(remote_control.registry_url);
  addresses["pageUrl"] = text_or_null(remote_control.page_url);
  std::string script(kBridgeBody);
  script += "(";
  script += script_literal(OrderedJson(std::string(window_label)));
  script += ", ";
  script += script_literal(addresses);
  script += ", ";
  script += script_literal(text_or_null(analytics_url));
  script += ");\n";
  return script;
}

}  // namespace quorvex::shell::bridge
