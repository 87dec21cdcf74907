// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { liteModeOf, sendKeysOptions, sendRouteOf, type LiteMode } from '../../../../src/views/chat/composer/liteComposer';
import type { Platform } from '../../../../src/views/chat/composer/composerMessage';

describe('when the composer offers Lite', () => {
  it.each([
    [{ desktop: true, folder: '/work/site', liveLiteJobId: null }, 'offer'],
    [{ desktop: true, folder: '', liveLiteJobId: null }, 'off'],
    [{ desktop: true, folder: '   ', liveLiteJobId: null }, 'off'],
    [{ desktop: false, folder: '/work/site', liveLiteJobId: null }, 'off'],
    [{ desktop: true, folder: '/work/site', liveLiteJobId: 'job-1' }, 'interject'],
  ])('%j is %s', (input, mode) => {
    expect(liteModeOf(input)).toBe(mode);
  });
});

describe('where a send goes', () => {
  it.each<[LiteMode, boolean, string, ReturnType<typeof sendRouteOf>]>([
    ['offer', false, 'make a landing page @roduzazed', { kind: 'start', triggerQuery: 'make a landing page' }],
    ['offer', false, 'fix the build @rod', { kind: 'start', triggerQuery: 'fix the build' }],
    ['offer', false, 'fix   the\n build @rod  ', { kind: 'start', triggerQuery: 'fix the build' }],
    ['offer', false, 'make a @roduzazed landing   page', { kind: 'start', triggerQuery: 'make a landing page' }],
    ['offer', false, '@roduzazed', { kind: 'brief' }],
    ['offer', false, '  @rod ', { kind: 'brief' }],
    ['offer', false, '@rod and more', { kind: 'turn' }],
    ['offer', false, 'hello there', { kind: 'turn' }],
    ['offer', true, '', { kind: 'start', triggerQuery: '' }],
    ['offer', true, '  the  tests\n\npass  ', { kind: 'start', triggerQuery: 'the tests pass' }],
    ['offer', true, 'keep @roduzazed in it', { kind: 'start', triggerQuery: 'keep @roduzazed in it' }],
    ['off', false, 'make a landing page @roduzazed', { kind: 'turn' }],
    ['off', true, 'a brief', { kind: 'turn' }],
    ['interject', false, 'use blue instead', { kind: 'interject' }],
    ['interject', false, 'again @roduzazed', { kind: 'interject' }],
  ])('%s, briefing %s, %j', (mode, briefing, text, route) => {
    expect(sendRouteOf(mode, briefing, text)).toEqual(route);
  });
});

describe('the keys of a send', () => {
  const none = { altKey: false, ctrlKey: false, metaKey: false };
  it.each<[Platform, LiteMode, Partial<typeof none>, { queue: boolean; now: boolean }]>([
    ['linux', 'interject', {}, { queue: false, now: false }],
    ['linux', 'interject', { altKey: true }, { queue: false, now: true }],
    ['linux', 'interject', { ctrlKey: true }, { queue: false, now: true }],
    ['linux', 'interject', { ctrlKey: true, metaKey: true }, { queue: false, now: false }],
    ['linux', 'interject', { metaKey: true }, { queue: false, now: false }],
    ['windows', 'interject', { ctrlKey: true }, { queue: false, now: true }],
    ['macos', 'interject', { metaKey: true }, { queue: false, now: true }],
    ['macos', 'interject', { ctrlKey: true }, { queue: false, now: false }],
    ['macos', 'interject', { altKey: true }, { queue: false, now: true }],
    ['linux', 'offer', { ctrlKey: true }, { queue: true, now: false }],
    ['linux', 'offer', { altKey: true }, { queue: false, now: false }],
    ['macos', 'off', { metaKey: true }, { queue: true, now: false }],
    ['macos', 'off', { ctrlKey: true }, { queue: false, now: false }],
  ])('%s, %s, %j', (platform, mode, keys, options) => {
    expect(sendKeysOptions({ ...none, ...keys }, platform, mode)).toEqual(options);
  });
});
