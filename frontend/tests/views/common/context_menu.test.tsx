import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { confirmLabel, ContextMenu, placeMenu, type ContextMenuItem } from '../../../src/views/common/ContextMenu';
import { testRoot } from '../../support/testRoot';

describe('placeMenu', () => {
  const viewport = { viewportWidth: 1000, viewportHeight: 800, width: 200, height: 120 };
  it.each([
    ['inside the window', 100, 100, { left: 100, top: 100 }],
    ['past the right edge', 900, 100, { left: 700, top: 100 }],
    ['past the bottom', 100, 750, { left: 100, top: 630 }],
    ['near the top left', -20, 2, { left: 4, top: 4 }],
  ])('%s', (_name, x, y, expected) => {
    expect(placeMenu({ x, y, ...viewport })).toEqual(expected);
  });

  it.each([
    ['Delete file?', 'Delete file?'],
    [{ label: 'Remove?' }, 'Remove?'],
    ['', 'Delete?'],
    [{}, 'Delete?'],
  ])('the confirmation of %j reads %j', (confirm, text) => {
    expect(confirmLabel(confirm as never)).toBe(text);
  });
});

describe('ContextMenu', () => {
  const page = testRoot();

  const buttons = () => Array.from(document.querySelectorAll('.context-menu button')) as HTMLButtonElement[];
  const byText = (text: string) => buttons().find((b) => b.textContent === text)!;

  it('runs a chosen item and closes; a confirmed item asks first, "No" goes back', () => {
    const ran: string[] = [];
    let closed = 0;
    const items: ContextMenuItem[] = [
      { label: 'Open', action: () => ran.push('open') },
      { type: 'separator' },
      { label: 'Delete', danger: true, confirm: '', action: () => ran.push('delete') },
      { label: 'Nope', disabled: true, action: () => ran.push('nope') },
    ];
    act(() => page.root.render(<ContextMenu x={10} y={10} items={items} onClose={() => (closed += 1)} />));
    act(() => byText('Nope').click());
    expect(ran).toEqual([]);
    act(() => byText('Delete').click());
    expect(document.querySelector('.context-menu-question')?.textContent).toBe('Delete?');
    act(() => byText('No').click());
    expect(byText('Open')).toBeDefined();
    act(() => byText('Delete').click());
    act(() => byText('Yes').click());
    expect(ran).toEqual(['delete']);
    expect(closed).toBe(1);
    act(() => byText('Open').click());
    expect(ran).toEqual(['delete', 'open']);
  });

  it('closes on Escape and on a press outside', () => {
    let closed = 0;
    act(() => page.root.render(<ContextMenu x={0} y={0} items={[{ label: 'A', action: () => {} }]} onClose={() => (closed += 1)} />));
    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    act(() => document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(closed).toBe(2);
  });
});
