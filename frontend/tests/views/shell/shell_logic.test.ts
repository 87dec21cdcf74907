// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { dividerDragStep, dockedChatShare, pushCollapses, tuckWidth } from '../../../src/views/shell/dock';
import { pageAddressWithDeepLinks } from '../../../src/views/shell/deepLinks';
import { sectionFor } from '../../../src/views/shell/HelpDocsDialog';
import { platformClass } from '../../../src/views/shell/desktopEffects';
import { shortcutFor } from '../../../src/views/shell/shortcuts';
import { isPhoneDevice, pickSurface } from '../../../src/views/shell/surfaces';
import { folderButtonLabel } from '../../../src/views/shell/WorkspaceChrome';
import { desktopModeLabel, tunnelModeLabel } from '../../../src/views/shell/WorkspaceModeChip';
import { recentRows } from '../../../src/views/start/recentWorkspaces';

describe('the docked workspace surface', () => {
  it('the chat takes the window less the dock, or the fallback when the width is unknown', () => {
    expect(dockedChatShare(1584, 308, 64)).toBeCloseTo(((1584 - 308) / 1584) * 100);
    expect(dockedChatShare(0, 308, 72)).toBe(72);
  });

  const start = dockedChatShare(1000, 308, 64);
  it.each([
    ['a drag to the left follows the pointer', 500, { chatShare: 50, slideOffset: 0, slideIntent: null }],
    ['to the far left stops at 30 %', 10, { chatShare: 30, slideOffset: 0, slideIntent: null }],
    ['to the right stays at the docked share', 692, { chatShare: start, slideOffset: 0, slideIntent: null }],
    ['past the dock pushes the surface out', 780, { chatShare: start, slideOffset: 88, slideIntent: 'out' }],
    ['at the window edge pushes it all the way', 1000, { chatShare: start, slideOffset: 308, slideIntent: 'out' }],
  ])('%s', (_name, pointerX, expected) => {
    const step = dividerDragStep({ windowWidth: 1000, pointerX, dockWidth: 308, startShare: start });
    expect(step.slideOffset).toBe(expected.slideOffset);
    expect(step.slideIntent).toBe(expected.slideIntent);
    expect(step.chatShare).toBeCloseTo(expected.chatShare);
  });

  it.each([
    [88, true],
    [87, false],
    [0, false],
  ])('a push of %i pixels collapses: %s', (offset, collapses) => {
    expect(pushCollapses(offset)).toBe(collapses);
  });

  it('tucks at least the dock width', () => {
    expect(tuckWidth(250, 308)).toBe(308);
    expect(tuckWidth(420, 308)).toBe(420);
  });
});

describe('shortcuts', () => {
  const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }> = {}) => ({
    key: k,
    ctrlKey: true,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  it.each([
    ['Ctrl+Shift+N', key('N', { shiftKey: true }), 'new-side-chat'],
    ['Ctrl+Alt+R', key('r', { altKey: true }), 'reveal-desk-folder'],
    ['Ctrl+N', key('n'), 'new-chat'],
    ['Ctrl+O', key('O'), 'open-folder'],
    ['Ctrl+Meta+N', key('n', { metaKey: true }), null],
    ['N alone', key('n', { ctrlKey: false }), null],
    ['Ctrl+Shift+O', key('o', { shiftKey: true }), null],
    ['Ctrl+K', key('k'), null],
  ])('%s', (_name, event, action) => {
    expect(shortcutFor(event)).toBe(action);
  });
});

describe('surfaces', () => {
  it.each([
    ['/privacy/', '', true, false, 'privacy'],
    ['/rc', '?tunnel=abc', false, false, 'remote-tunnel'],
    ['/remote/devices', '', false, false, 'remote-picker'],
    ['/', '', false, true, 'mobile-landing'],
    ['/', '', true, false, 'desktop'],
    ['/index.html', '', false, false, 'browser'],
    ['/remotely', '', true, false, 'desktop'],
  ])('%s%s (desktop %s, phone %s) shows %s', (pathname, search, desktop, phone, surface) => {
    expect(pickSurface({ pathname, search, desktop, phone })).toBe(surface);
  });

  it.each([
    [390, 'Mozilla/5.0 (iPhone)', false, true],
    [390, 'Mozilla/5.0 (X11; Linux)', true, true],
    [390, 'Mozilla/5.0 (X11; Linux)', false, false],
    [800, 'Mozilla/5.0 (iPhone)', true, false],
  ])('width %i, %s, coarse %s: a phone %s', (width, agent, coarse, phone) => {
    expect(isPhoneDevice(width, agent, coarse)).toBe(phone);
  });
});

describe('header texts', () => {
  it.each([
    [{ isCloning: true, projectName: 'atlas', bound: true }, 'Indexing...'],
    [{ isCloning: false, projectName: 'Open Workspace...', bound: false }, 'Open Workspace'],
    [{ isCloning: false, projectName: 'atlas', bound: true }, 'atlas'],
  ])('%j reads %j', (state, label) => {
    expect(folderButtonLabel(state)).toBe(label);
  });

  it.each([
    ['linux', 'native-platform-linux'],
    ['darwin', 'native-platform-macos'],
    ['Windows', 'native-platform-windows'],
  ])('platform %j gives %j', (platform, name) => {
    expect(platformClass(platform)).toBe(name);
  });
});

describe('recent workspaces', () => {
  it('newest first, at most five, entries without a path left out', () => {
    const rows = recentRows([
      { name: 'a', path: '/srv/a', openedAt: 1 },
      { name: 'b', path: '/srv/b', openedAt: 9 },
      { name: 'c', path: '', openedAt: 50 },
      { path: '/srv/d', openedAt: 3 },
      { name: 'e', path: '/srv/e' },
      { name: 'f', path: '/srv/f', openedAt: 4 },
      { name: 'g', path: '/srv/g', openedAt: 5 },
      'junk',
    ] as unknown as Parameters<typeof recentRows>[0]);
    expect(rows.map((r) => [r.name, r.time])).toEqual([
      ['b', 9],
      ['g', 5],
      ['f', 4],
      ['/srv/d', 3],
      ['a', 1],
    ]);
    expect(rows[0]).toMatchObject({ id: 'local:/srv/b', kind: 'local', detail: '/srv/b', missing: false });
    expect(recentRows(null)).toEqual([]);
    expect(recentRows([{ name: 'gone', path: '/srv/gone', openedAt: 2, missing: true }])[0].missing).toBe(true);
  });

  it('reads the time only under the key the core writes', () => {
    const listed = [{ name: 'b', path: '/srv/b', opened_at: 9 }] as unknown as Parameters<typeof recentRows>[0];
    expect(recentRows(listed).map((r) => r.time)).toEqual([0]);
  });
});

describe('deep links', () => {
  it.each([
    ['adds the parameters of a quorvex address', ['quorvex://app?x=1&y=2'], 'quorvex-app://localhost/?x=1&y=2'],
    ['replaces same-named ones', ['quorvex://app?tunnel=b'], 'quorvex-app://localhost/?theme=dark&tunnel=b'],
    ['a quorvex address without a query still counts', ['quorvex://app'], 'quorvex-app://localhost/?theme=dark&tunnel=a'],
    ['other addresses do not', ['https://x.dev/?x=1'], null],
    ['nothing', null, null],
  ])('%s', (_name, addresses, expected) => {
    const page = _name === 'adds the parameters of a quorvex address' ? 'quorvex-app://localhost/' : 'quorvex-app://localhost/?theme=dark&tunnel=a';
    expect(pageAddressWithDeepLinks(page, addresses)).toBe(expected);
  });
});

describe('help docs', () => {
  it.each([
    ['local-first-focus', { section: 'local-first-focus', anchor: null }],
    ['desktop-app', { section: 'local-first-focus', anchor: 'desktop-app' }],
    ['model-providers', { section: 'model-providers', anchor: null }],
    ['feedback', { section: 'feedback', anchor: null }],
    ['help', { section: 'local-first-focus', anchor: null }],
  ])('section %j opens %j', (requested, expected) => {
    expect(sectionFor(requested)).toEqual(expected);
  });
});

describe('the workspace mode chip', () => {
  it.each([
    ['a desktop window linked as the desktop', { desktop: true, linkStatus: 'desktop', bound: false }, 'Local Desktop'],
    ['an open desktop workspace without a link', { desktop: true, linkStatus: 'disconnected', bound: true }, 'Local Desktop'],
    ['a desktop window with no folder', { desktop: true, linkStatus: 'disconnected', bound: false }, null],
    ['a desktop window on a tunnel', { desktop: true, linkStatus: 'connected', bound: true }, null],
    ['a page outside the desktop', { desktop: false, linkStatus: 'desktop', bound: true }, null],
  ])('%s', (_name, state, label) => {
    expect(desktopModeLabel(state)).toBe(label);
  });

  it.each([
    ['a tunnel being made', { desktop: false, linkStatus: 'connecting' }, 'Connecting...'],
    ['a tunnel waiting for its desktop', { desktop: false, linkStatus: 'waiting' }, 'Connecting...'],
    ['a connected tunnel', { desktop: false, linkStatus: 'connected' }, 'Local Tunnel'],
    ['a tunnel that failed, still to be left', { desktop: false, linkStatus: 'error' }, 'Local Tunnel'],
    ['a browser folder', { desktop: false, linkStatus: 'disconnected' }, null],
    ['the desktop itself', { desktop: true, linkStatus: 'connected' }, null],
  ])('outside the desktop: %s', (_name, state, label) => {
    expect(tunnelModeLabel(state)).toBe(label);
  });
});
