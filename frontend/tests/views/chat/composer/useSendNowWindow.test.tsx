import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { QueuedSend } from '../../../../src/turn/queuedSends';
import { useSendNowWindow } from '../../../../src/views/chat/composer/useSendNowWindow';
import { testRoot } from '../../../support/testRoot';

let open: boolean | null = null;
function Probe({ queued }: { queued: QueuedSend | null }) {
  open = useSendNowWindow(queued);
  return null;
}

const page = testRoot({ after: () => (open = null) });

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('useSendNowWindow', () => {
  it('closes once the window has passed, even when every timer reads a clock behind its schedule', () => {
    // A busy page: each timer fires when due, but the clock it reads shows only 90% of the time
    // since the follow-up was queued.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    const queuedAt = 1_000_000;
    let elapsed = 0;
    vi.spyOn(Date, 'now').mockImplementation(() => queuedAt + Math.floor(elapsed * 0.9));
    const queued: QueuedSend = { id: 1, threadId: 'c1', content: 'And then stop', images: [], options: {}, preview: 'And then stop', queuedAt, key: 'k1', send: () => {} };
    act(() => page.root.render(<Probe queued={queued} />));
    expect(open).toBe(true);
    for (let step = 0; step < 100; step += 1) {
      act(() => {
        elapsed += 50;
        vi.advanceTimersByTime(50);
      });
    }
    expect(open).toBe(false);
  });

  it('has no window without a queued follow-up', () => {
    act(() => page.root.render(<Probe queued={null} />));
    expect(open).toBe(false);
  });
});
