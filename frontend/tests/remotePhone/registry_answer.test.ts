// @vitest-environment node
// What the phone makes of the device registry's answers: the list, the
// registry's own error, and a sentence where the answer is not JSON.
import { describe, expect, it } from 'vitest';

import { readRegistryAnswer } from '../../src/remotePhone/registryAnswer';

const answer = (status: number, body: string, type = 'application/json') => new Response(body, { status, headers: { 'content-type': type } });

describe("the device registry's answer", () => {
  it('is the JSON of a good answer', async () => {
    expect(await readRegistryAnswer(answer(200, '{"tunnels":[]}'))).toEqual({ tunnels: [] });
  });

  it.each([
    [
      answer(404, '{"error":"This page server has no web service at /api/remote/tunnels."}'),
      "The device registry answered 404: This page server has no web service at /api/remote/tunnels. This page was not opened from the Remote Control broker: open the link the desktop shows, or add ?broker= and the broker's address (such as ?broker=https://broker.example) to this page's address.",
    ],
    [answer(404, 'Not found', 'text/plain'), "The device registry answered 404. This page was not opened from the Remote Control broker: open the link the desktop shows, or add ?broker= and the broker's address (such as ?broker=https://broker.example) to this page's address."],
    [answer(502, 'Bad gateway', 'text/plain'), 'The device registry answered 502.'],
    [answer(500, '{"ok":false}'), 'The device registry answered 500.'],
    [
      answer(200, '<!doctype html><html><body>app</body></html>', 'text/html'),
      'The device registry answered with a web page instead of a list of desktops: this address does not lead to the Remote Control service. Open the link the desktop shows.',
    ],
    [answer(200, 'tunnels: none', 'text/plain'), 'The device registry answered with something that is not a list of desktops.'],
  ])('says in a sentence why it cannot be read (%#)', async (response, sentence) => {
    await expect(readRegistryAnswer(response)).rejects.toThrow(sentence);
  });
});
