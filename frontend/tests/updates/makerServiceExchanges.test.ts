// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { sendFeedback } from '../../src/updates/feedback';
import { readUpdatePolicy } from '../../src/updates/policy';
import { runUpdateCheck } from '../../src/updates/updateCheck';
import { startMakerService, type MakerService } from './makerService';
import { standInUpdater } from './standInUpdater';

let service: MakerService;

beforeAll(async () => {
  service = await startMakerService();
});
afterAll(() => service.close());
beforeEach(() => {
  service.requests.length = 0;
  service.policy = { status: 200, body: {} };
  service.feedback = { status: 200, body: { ok: true } };
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

function sourcesAt(version: string, updater = standInUpdater()) {
  return {
    currentVersion: async () => version,
    readPolicy: (options: { fresh: boolean }) => readUpdatePolicy(service.base, options),
    updater,
  };
}

describe('the update policy', () => {
  it('asks for JSON, and a fresh read bypasses caches', async () => {
    service.policy = { status: 200, body: { minVersion: '0.5.0', message: 'Hi' } };
    expect(await readUpdatePolicy(service.base)).toMatchObject({ minVersion: '0.5.0', message: 'Hi' });
    await readUpdatePolicy(service.base, { fresh: true });
    const [normal, fresh] = service.requests;
    expect(normal).toMatchObject({ method: 'GET', url: '/api/desktop/update-policy' });
    expect(normal.headers.accept).toBe('application/json');
    expect(normal.headers['cache-control']).toBeUndefined();
    expect(fresh.url).toBe('/api/desktop/update-policy?fresh=1');
    expect(fresh.headers['cache-control']).toBe('no-cache');
  });

  it.each([
    [{ error: 'Policy offline' }, 'Policy offline'],
    ['not json', 'Update policy failed with 503'],
  ])('a failed read with body %j says %j', async (body, text) => {
    service.policy = { status: 503, body };
    await expect(readUpdatePolicy(service.base)).rejects.toThrow(text);
  });
});

describe('one update check', () => {
  it('a required minimum without a package is required, and says the build is ready', async () => {
    service.policy = { status: 200, body: { minVersion: '0.5.0', downloadUrl: 'https://get.test/' } };
    const verdict = await runUpdateCheck(sourcesAt('0.4.79'), { manual: false });
    expect(verdict).toMatchObject({
      level: 'required',
      targetVersion: '0.5.0',
      packageOffered: false,
      autoUpdateFailed: true,
      downloadUrl: 'https://get.test/',
    });
  });

  it('the running version as the latest, with no package, is nothing to do', async () => {
    service.policy = { status: 200, body: { latestVersion: '0.4.79' } };
    const verdict = await runUpdateCheck(sourcesAt('0.4.79'), { manual: false });
    expect(verdict).toEqual({ level: 'none', currentVersion: '0.4.79', policy: expect.objectContaining({ latestVersion: '0.4.79' }) });
  });

  it('a failing policy service with a package on offer recommends the package', async () => {
    service.policy = { status: 500, body: { error: 'boom' } };
    const verdict = await runUpdateCheck(sourcesAt('0.4.79', standInUpdater({ version: '0.4.80' })), { manual: false });
    expect(verdict).toMatchObject({ level: 'recommended', targetVersion: '0.4.80', policy: null, packageOffered: true, autoUpdateFailed: false });
  });

  it('a manual check reads fresh and asks the updater past its caches; a failing updater counts as no package', async () => {
    service.policy = { status: 200, body: { recommendedVersion: '0.4.90' } };
    const updater = standInUpdater(new Error('offline'));
    const verdict = await runUpdateCheck(sourcesAt('0.4.79', updater), { manual: true });
    expect(verdict).toMatchObject({ level: 'recommended', targetVersion: '0.4.90', autoUpdateFailed: true });
    expect(service.requests[0].url).toContain('fresh=1');
    expect(updater.checks).toEqual([{ headers: { 'Cache-Control': 'no-cache' }, timeout: 15_000 }]);
    expect(console.warn).toHaveBeenCalledWith('[desktop-update] updater check failed: offline');
  });
});

describe('feedback', () => {
  const diagnostics = { appVersion: '0.4.79', platform: 'linux', theme: 'Dusk', origin: 'desktop' as const };

  it('posts the trimmed message, the lower-cased address and the diagnostics', async () => {
    await sendFeedback(service.base, { message: '  It broke  ', email: ' Me@Example.COM ', diagnostics });
    expect(service.requests).toEqual([
      expect.objectContaining({
        method: 'POST',
        url: '/api/feedback',
        body: { kind: 'feedback', message: 'It broke', email: 'me@example.com', diagnostics },
      }),
    ]);
  });

  it.each([
    [{ error: 'Too many reports' }, 'Too many reports'],
    ['', 'Feedback failed with 429'],
  ])('a refusal with body %j says %j', async (body, text) => {
    service.feedback = { status: 429, body };
    await expect(sendFeedback(service.base, { message: 'abc', email: '', diagnostics })).rejects.toThrow(text);
  });
});
