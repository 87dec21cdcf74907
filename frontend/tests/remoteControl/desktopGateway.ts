// A desktop for Remote Control tests: the scripted shell answering the store
// plugin, the key store and the gateway commands from memory, and a device
// registry on 127.0.0.1 that records every registration posted to it.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

import { resetDeviceRecordForTests } from '../../src/remoteControl/deviceRecord';
import { installScriptedShell, type ScriptedShell } from '../support/scriptedShell';

export interface LocalRegistry {
  url: string;
  bodies: Record<string, any>[];
  close(): Promise<void>;
}

export async function startRegistry(): Promise<LocalRegistry> {
  const bodies: Record<string, any>[] = [];
  const server: Server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      if (request.method === 'POST' && request.url === '/api/remote/register-tunnel') {
        bodies.push(JSON.parse(body));
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ registered: true }));
      } else {
        response.writeHead(404);
        response.end();
      }
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    bodies,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

export interface ScriptedDesktop {
  shell: ScriptedShell;
  /** gateway.json as the store plugin holds it. */
  stored: Record<string, unknown>;
  /** The core's private key store. */
  vault: Record<string, string>;
  /** The status the core's gateway answers with. */
  core: { status: string };
  projects: unknown[];
  recents: unknown[];
  presences: Record<string, any>[];
  enables: { enabled: boolean; config: Record<string, any> | null }[];
  credentialPushes: { credentials: unknown; windowLabel: unknown }[];
}

export function installDesktop(
  options: { stored?: Record<string, unknown>; platform?: string; addresses?: Record<string, unknown> | null } = {},
): ScriptedDesktop {
  resetDeviceRecordForTests();
  const desktop = {
    stored: { ...(options.stored ?? {}) },
    vault: {},
    core: { status: 'disabled' },
    projects: [],
    recents: [],
    presences: [],
    enables: [],
    credentialPushes: [],
  } as unknown as ScriptedDesktop;
  desktop.shell = installScriptedShell({
    'plugin:store|load': (args) => {
      if (args.path !== 'gateway.json') throw `unexpected store ${String(args.path)}`;
      return 7;
    },
    'plugin:store|get': (args) => [desktop.stored[String(args.key)] ?? null, String(args.key) in desktop.stored],
    'plugin:store|set': (args) => {
      desktop.stored[String(args.key)] = args.value;
      return null;
    },
    vantor_provider_keys_read: () => ({ ...desktop.vault }),
    vantor_provider_key_store: (args) => {
      if (args.value) desktop.vault[String(args.name)] = String(args.value);
      else delete desktop.vault[String(args.name)];
      return null;
    },
    vantor_desktop_platform: () => options.platform ?? 'linux',
    vantor_list_recent_workspaces: () => desktop.recents,
    gateway_list_projects: () => desktop.projects,
    gateway_send_presence: (args) => {
      desktop.presences.push(args.payload as Record<string, any>);
      return null;
    },
    gateway_set_enabled: (args) => {
      desktop.enables.push({ enabled: args.enabled === true, config: (args.config as Record<string, any>) ?? null });
      if (args.enabled !== true) desktop.core.status = 'disabled';
      return { enabled: args.enabled === true, status: desktop.core.status, tunnelId: (args.config as any)?.tunnelId ?? null };
    },
    gateway_get_state: () => ({ enabled: desktop.core.status !== 'disabled', status: desktop.core.status.toUpperCase(), tunnelId: null }),
    gateway_set_session_credentials: (args) => {
      desktop.credentialPushes.push({ credentials: args.credentials, windowLabel: args.windowLabel });
      return null;
    },
  });
  if (options.addresses !== null) {
    (window as any).__QUORVEX__.metadata.remoteControl = options.addresses ?? {
      brokerUrl: 'ws://127.0.0.1:9/v1/tunnel/cli',
      pageUrl: 'https://remote.example/remote',
    };
  }
  return desktop;
}
