// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { assertAgentMayAccess, isGuardedPath } from '../../../src/workspace/edit/pathGuards';

describe('path guards', () => {
  it.each([
    ['/_debugauto', true],
    ['_debugauto/log.txt', true],
    ['\\_debugauto\\x', true],
    ['/src/../_debugauto/x', true],
    ['./_debugauto', true],
    ['/_debugautox', false],
    ['/src/_debugauto', false],
    ['/.env', true],
    ['/.env.local', false],
    ['/private//keys/a.pem', true],
    ['/lib/../private', true],
    ['/src/a.ts', false],
  ])('%j is guarded: %s', (path, guarded) => {
    expect(isGuardedPath(path, ['/.env', '/private'])).toBe(guarded);
  });

  it('answers a guarded path as missing', () => {
    expect(() => assertAgentMayAccess('/.env', ['/.env'])).toThrow('File not found.');
    expect(() => assertAgentMayAccess('/src/a.ts', ['/.env'])).not.toThrow();
  });
});
