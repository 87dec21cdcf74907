// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { keepOpenChat, keptOpenChat, listedChat } from '../../src/remotePhone/keptChat';
import type { DesktopProject } from '../../src/tunnel/desktopRecords';

function storage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (key) => items.get(key) ?? null,
    key: (index) => [...items.keys()][index] ?? null,
    removeItem: (key) => void items.delete(key),
    setItem: (key, value) => void items.set(key, value),
  };
}

const project = (chatId: string, path: string): DesktopProject => ({ chatId, name: 'shop', path, windowLabel: 'main', kind: 'desk', active: true, running: false, updatedAt: 0 });

describe('the chat a phone tab keeps over a reload', () => {
  it('is kept per tunnel, found again only while the desktop lists it, and forgotten on going back', () => {
    const kept = storage();
    keepOpenChat(kept, 'tunnel-a', { chatId: 'c1', folder: '/work/shop', name: 'Count the stock', windowLabel: 'main', kind: 'desk' });
    expect(keptOpenChat(kept, 'tunnel-a')).toEqual({ chatId: 'c1', folder: '/work/shop' });
    expect(keptOpenChat(kept, 'tunnel-b')).toBeNull();
    expect(listedChat(keptOpenChat(kept, 'tunnel-a'), [project('c2', '/work/shop'), project('c1', '/work/shop')])?.chatId).toBe('c1');
    expect(listedChat(keptOpenChat(kept, 'tunnel-a'), [project('c1', '/work/other')])).toBeNull();
    keepOpenChat(kept, 'tunnel-a', null);
    expect(keptOpenChat(kept, 'tunnel-a')).toBeNull();
    kept.setItem('quorvex:phone-open-chat:tunnel-a', '{not json');
    expect(keptOpenChat(kept, 'tunnel-a')).toBeNull();
    expect(keptOpenChat(null, 'tunnel-a')).toBeNull();
  });
});
