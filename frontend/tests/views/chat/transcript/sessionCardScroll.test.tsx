import { act, useRef } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { dispatchScrollToRoduzazedSession } from '../../../../src/roduzazed/windowEvents';
import { useSessionCardScroll } from '../../../../src/views/chat/transcript/roduzazed/useSessionCardScroll';
import { testRoot } from '../../../support/testRoot';

const page = testRoot();

function element() {
  const node = document.createElement('div');
  const scrolled: unknown[] = [];
  node.scrollIntoView = (options?: unknown) => void scrolled.push(options);
  return { node, scrolled };
}

let held: Map<string, HTMLElement> = new Map();
const stops: number[] = [];
function Probe() {
  const elements = useRef(held);
  useSessionCardScroll(elements, () => void stops.push(1));
  return null;
}

describe('scrolling to a session card', () => {
  it.each<[string, string, string]>([
    ['its own id', 'th:roduzazed-session:j1:bookend', 'th:roduzazed-session:j1:bookend'],
    ['the id with ":bookend" appended', 'th:roduzazed-session:j1', 'th:roduzazed-session:j1:bookend'],
  ])('finds the card by %s, centres it and stops following', async (_name, asked, registered) => {
    const card = element();
    held = new Map([[registered, card.node]]);
    stops.length = 0;
    await act(async () => page.root.render(<Probe />));
    dispatchScrollToRoduzazedSession({ messageId: asked, threadId: 'th', jobId: 'j1' });
    expect(card.scrolled).toEqual([{ behavior: 'smooth', block: 'center' }]);
    expect(stops).toHaveLength(1);
  });

  it('looks once more for a card that is not drawn yet', async () => {
    vi.useFakeTimers();
    try {
      held = new Map();
      stops.length = 0;
      await act(async () => page.root.render(<Probe />));
      dispatchScrollToRoduzazedSession({ messageId: 'late', threadId: 'th', jobId: 'j1' });
      const card = element();
      held.set('late', card.node);
      expect(card.scrolled).toHaveLength(0);
      vi.runAllTimers();
      expect(card.scrolled).toHaveLength(1);
      vi.runAllTimers();
      expect(card.scrolled).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
