// The apps the window tests start side by side each run their peer server on a port of their own,
// outside the standard range a person's app takes, and publish it where the command line looks.
import { afterAll, describe, expect, it } from 'vitest';

import { freshDataHome, peerSession, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const STANDARD_FIRST = 17834;
const STANDARD_LAST = 17850;

const homes: DataHome[] = [];
const apps: RunningApp[] = [];

afterAll(async () => {
  await Promise.all(apps.map((app) => app.stop()));
  for (const home of homes) removeDataHome(home);
});

describe('the peer server of a window test’s app', () => {
  it('listens on a port of its own outside the standard range, and answers there with its token', async () => {
    homes.push(freshDataHome(), freshDataHome());
    apps.push(...(await Promise.all(homes.map((home) => startApp(home)))));
    const sessions = await Promise.all(homes.map((home, index) => waitFor(`app ${index + 1}'s peer session`, async () => peerSession(home), 30000)));
    const ports = sessions.map((session) => session.port);
    expect(new Set(ports).size).toBe(ports.length);
    for (const [index, session] of sessions.entries()) {
      expect(session.port < STANDARD_FIRST || session.port > STANDARD_LAST, `port ${session.port}`).toBe(true);
      expect(session.baseUrl).toBe(`http://127.0.0.1:${session.port}`);
      expect(apps[index].log()).not.toContain('[vantor-peer] failed to start');
      const ready = await fetch(`${session.baseUrl}/v1/ready`, { headers: { authorization: `Bearer ${session.token}` } });
      expect(ready.status).toBe(200);
      expect(((await ready.json()) as { peerReady?: boolean }).peerReady).toBe(true);
      // Another app's token is refused.
      const other = sessions[(index + 1) % sessions.length];
      expect((await fetch(`${session.baseUrl}/v1/ready`, { headers: { authorization: `Bearer ${other.token}` } })).status).toBe(401);
    }
  });
});
