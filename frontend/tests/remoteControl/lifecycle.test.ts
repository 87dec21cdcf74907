import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createGatewayLifecycle, PRESENCE_INTERVAL_MS, REGISTER_INTERVAL_MS, type GatewayLifecycle, type RemoteControlState } from '../../src/remoteControl/lifecycle';
import { NO_BROKER_ADDRESS } from '../../src/remoteControl/gatewayConfig';
import { settle } from '../support/scriptedShell';
import { installDesktop, startRegistry, type LocalRegistry, type ScriptedDesktop } from './desktopGateway';

let registry: LocalRegistry;
let desktop: ScriptedDesktop;
let lifecycle: GatewayLifecycle;
let published: RemoteControlState[];

const BROKER = 'ws://127.0.0.1:9/v1/tunnel/cli';

function start(options: { stored?: Record<string, unknown>; broker?: string | null } = {}) {
  desktop = installDesktop({
    stored: options.stored,
    addresses: { brokerUrl: options.broker === undefined ? BROKER : options.broker, registryUrl: registry.url, pageUrl: 'https://remote.example/remote' },
  });
  lifecycle = createGatewayLifecycle();
  published = [];
  lifecycle.subscribe((state) => published.push(state));
}

/** Waits for the registry to have heard `count` registrations (posts travel over a real socket). */
const registrations = (count: number) => vi.waitFor(() => expect(registry.bodies.length).toBeGreaterThanOrEqual(count), { timeout: 5_000, interval: 5 });

beforeEach(async () => {
  registry = await startRegistry();
});

afterEach(async () => {
  lifecycle?.stop();
  desktop?.shell.uninstall();
  vi.useRealTimers();
  await registry.close();
});

describe('the Remote Control lifecycle', () => {
  it('enables with a stored identity whose secret stays in the key store', async () => {
    start();
    const state = await lifecycle.enable();
    expect(state).toEqual({ enabled: true, status: 'disabled', tunnelId: desktop.stored.tunnelId, error: null });
    const { config } = desktop.enables[0];
    expect(config).toEqual({
      tunnelId: desktop.stored.tunnelId,
      deviceName: 'Linux',
      deviceSecret: desktop.vault[`remote-control:${String(desktop.stored.tunnelId)}`],
      brokerUrl: BROKER,
      brokerSecret: null,
      platform: 'linux',
    });
    expect(config!.deviceSecret).toMatch(/^[0-9a-f-]{36}$/);
    expect(desktop.stored).toEqual({ tunnelId: config!.tunnelId, deviceName: 'Linux', enabled: true });
    expect(JSON.stringify(desktop.stored)).not.toContain(config!.deviceSecret);
  });

  it('creates one identity for readers that overlap, and names a macOS host "Mac"', async () => {
    desktop = installDesktop({ stored: { deviceName: 'linux' }, platform: 'darwin' });
    const { readDeviceIdentity } = await import('../../src/remoteControl/deviceRecord');
    const [first, second] = await Promise.all([readDeviceIdentity(), readDeviceIdentity()]);
    expect(first).toEqual(second);
    expect(Object.keys(desktop.vault)).toEqual([`remote-control:${first.tunnelId}`]);
    expect(desktop.stored.deviceName).toBe('Mac');
  });

  it('refuses to enable without a broker address and leaves the switch off', async () => {
    start({ broker: null });
    await expect(lifecycle.enable()).rejects.toThrow(NO_BROKER_ADDRESS);
    expect(desktop.stored.enabled).toBeUndefined();
    expect(desktop.enables).toEqual([]);
  });

  it('registers only once the core reports the tunnel online', async () => {
    start();
    desktop.core.status = 'connecting';
    desktop.projects = [{ id: 'p1', chatId: 'chat-1', name: 'harbor', path: '/w/harbor', windowLabel: 'main', active: true }];
    const state = await lifecycle.enable();
    expect(state.status).toBe('connecting');
    await settle();
    expect(registry.bodies).toEqual([]);

    desktop.core.status = 'online';
    await lifecycle.statusChanged({ status: 'online', tunnelId: state.tunnelId });
    await registrations(1);
    expect(registry.bodies[0]).toMatchObject({
      tunnelId: state.tunnelId,
      cwdName: 'Linux',
      displayName: 'Linux',
      platform: 'linux',
      source: 'desktop-app',
      status: 'active',
      enabled: true,
      online: true,
      deviceSecret: desktop.enables[0].config!.deviceSecret,
      projects: [{ id: 'chat-1', chatId: 'chat-1', name: 'harbor', path: '/w/harbor', windowLabel: 'main', kind: 'chat', active: true }],
      recents: [],
    });
    expect(registry.bodies[0].hellohelloAt).toBe(desktop.presences[0].hellohelloAt);
    expect(typeof desktop.stored.lastRegisteredAt).toBe('number');
  });

  it('shows the status the session reported before the enable was answered, and registers once online', async () => {
    const cases = [
      { heard: { status: 'online' }, shown: { status: 'online', error: null }, registers: true },
      { heard: { status: 'error', error: 'Broker connection failed: refused' }, shown: { status: 'error', error: 'Broker connection failed: refused' }, registers: false },
    ];
    for (const { heard, shown, registers } of cases) {
      start();
      const bodiesBefore = registry.bodies.length;
      // The answer is the state when the session started; the session's report overtakes it.
      desktop.shell.handle('gateway_set_enabled', async (args) => {
        desktop.enables.push({ enabled: true, config: args.config as Record<string, any> });
        const answer = { enabled: true, status: 'connecting', tunnelId: (args.config as any).tunnelId };
        desktop.core.status = heard.status;
        await lifecycle.statusChanged({ ...heard, tunnelId: answer.tunnelId });
        return answer;
      });
      const state = await lifecycle.enable();
      expect(state).toEqual({ enabled: true, ...shown, tunnelId: desktop.stored.tunnelId });
      expect(published.at(-1)).toEqual(state);
      if (registers) {
        await registrations(bodiesBefore + 1);
        expect(registry.bodies.at(-1)).toMatchObject({ tunnelId: state.tunnelId, enabled: true, online: true });
      } else {
        await settle();
        expect(registry.bodies.length).toBe(bodiesBefore);
      }
      lifecycle.stop();
      desktop.shell.uninstall();
    }
  });

  it('shows "connecting" and registers offline when the core says disabled while the store says enabled', async () => {
    start({ stored: { enabled: true, tunnelId: 'tunnel-7', deviceName: 'Linux' } });
    await lifecycle.statusChanged({ status: 'disabled' });
    await registrations(1);
    expect(registry.bodies[0]).toMatchObject({ tunnelId: 'tunnel-7', enabled: true, online: false, status: 'disconnected', projects: [], recents: [] });
    expect(published.at(-1)).toEqual({ enabled: true, status: 'connecting', tunnelId: 'tunnel-7', error: null });
  });

  it('performs one disable for two quick calls; the second returns the current state', async () => {
    start();
    desktop.core.status = 'online';
    const on = await lifecycle.enable();
    await registrations(1);
    const [first, second] = await Promise.all([lifecycle.disable(), lifecycle.disable()]);
    expect(desktop.enables.filter((call) => !call.enabled)).toHaveLength(1);
    expect(first).toEqual({ enabled: false, status: 'disabled', tunnelId: on.tunnelId, error: null });
    expect(second).toMatchObject({ tunnelId: on.tunnelId, error: null });
    await registrations(2);
    expect(registry.bodies.slice(1)).toEqual([expect.objectContaining({ tunnelId: on.tunnelId, enabled: false, online: false, status: 'disconnected' })]);
    expect(desktop.stored.enabled).toBe(false);
  });

  it('heartbeats presence and registration while on, and stops them when turned off', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    start();
    desktop.core.status = 'connecting';
    await lifecycle.enable();
    vi.advanceTimersByTime(PRESENCE_INTERVAL_MS);
    await vi.waitFor(() => expect(desktop.presences).toHaveLength(1), { timeout: 5_000, interval: 5 });
    desktop.core.status = 'online';
    vi.advanceTimersByTime(REGISTER_INTERVAL_MS - PRESENCE_INTERVAL_MS);
    await registrations(1);
    await lifecycle.disable();
    await registrations(2);
    expect(registry.bodies[1]).toMatchObject({ enabled: false, online: false });
    const posted = registry.bodies.length;
    const presences = desktop.presences.length;
    vi.advanceTimersByTime(REGISTER_INTERVAL_MS * 2);
    await settle();
    expect(desktop.presences).toHaveLength(presences);
    expect(registry.bodies).toHaveLength(posted);
  });

  it('registers again when the open chats change', async () => {
    start();
    desktop.core.status = 'online';
    await lifecycle.enable();
    await registrations(1);
    await settle();
    desktop.shell.emit('vantor://side-chat-opened', { chatId: 'side-1' });
    await registrations(2);
    expect(registry.bodies[1]).toMatchObject({ online: true, enabled: true });
  });

  it('shows a start-up failure while keeping the switch on, and registers offline', async () => {
    start({ stored: { enabled: true, tunnelId: 'tunnel-9', deviceName: 'Linux' }, broker: null });
    const state = await lifecycle.startUp();
    expect(state).toEqual({ enabled: true, status: 'error', tunnelId: 'tunnel-9', error: NO_BROKER_ADDRESS });
    await registrations(1);
    expect(registry.bodies[0]).toMatchObject({ tunnelId: 'tunnel-9', enabled: true, online: false });
    expect(desktop.stored.enabled).toBe(true);
  });
});

describe('the presence payload', () => {
  it('lists only chats with a folder and a chat id, and at most twelve recent folders', async () => {
    start();
    desktop.projects = [
      { id: 'a', chatId: 'chat-a', name: 'A', path: '/w/a', windowLabel: 'main', kind: 'side', active: false },
      { id: 'b', chatId: 'chat-b', name: 'B', path: '', windowLabel: 'main' },
      { id: 'c', name: 'C', path: '/w/c', windowLabel: 'main' },
    ];
    desktop.recents = [
      { path: '' },
      { name: '', path: '/w/first/' },
      { path: '/', opened_at: 5 },
      ...Array.from({ length: 14 }, (_, i) => ({ name: `R${i}`, path: `/w/r${i}`, openedAt: i })),
    ];
    const { sendPresence } = await import('../../src/remoteControl/presence');
    const payload = await sendPresence('idle', 1_000);
    expect(payload).toMatchObject({ online: true, linkStatus: 'desktop', source: 'desktop-app', syncStatus: 'ready', chatStatus: 'idle', workerStatus: 'online', hellohelloAt: 1_000, updatedAt: 1_000 });
    expect(payload.projects).toEqual([{ id: 'chat-a', chatId: 'chat-a', name: 'A', path: '/w/a', windowLabel: 'main', kind: 'side', active: false, running: false, updatedAt: 0 }]);
    expect(payload.recents).toHaveLength(12);
    expect(payload.recents.slice(0, 3)).toEqual([
      { name: 'first', path: '/w/first/', openedAt: 0 },
      // The time is read only under the key the core writes.
      { name: 'Workspace', path: '/', openedAt: 0 },
      { name: 'R0', path: '/w/r0', openedAt: 0 },
    ]);
    expect(desktop.presences).toEqual([payload]);
  });
});
