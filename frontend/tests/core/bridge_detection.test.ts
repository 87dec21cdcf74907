import { afterEach, describe, expect, it } from 'vitest';

import { invokeCore, isDesktopShell, listenGlobal, listenWindow } from '../../src/core/bridge';

const invoke = () => Promise.resolve(null);

afterEach(() => {
  delete window.__QUORVEX__;
});

describe('isDesktopShell', () => {
  it.each([
    ['no shell object', undefined, false],
    ['null', null, false],
    ['an object without invoke', {}, false],
    ['invoke under core', { core: { invoke } }, true],
    ['invoke at the top level', { invoke }, true],
    ['a core without a function', { core: { invoke: 'x' } }, false],
    ['a top-level invoke that is not a function', { invoke: 1 }, false],
  ])('%s', (_name, shell, expected) => {
    (window as any).__QUORVEX__ = shell;
    expect(isDesktopShell()).toBe(expected);
  });

  it('is computed on every call', () => {
    expect(isDesktopShell()).toBe(false);
    (window as any).__QUORVEX__ = { core: { invoke } };
    expect(isDesktopShell()).toBe(true);
    delete window.__QUORVEX__;
    expect(isDesktopShell()).toBe(false);
  });
});

describe('outside the desktop', () => {
  it('rejects calls at once, and subscriptions are no-ops', async () => {
    await expect(invokeCore('vantor_desktop_platform')).rejects.toThrow('The native bridge is not available.');
    const unlistenWindow = await listenWindow('vantor://x', () => {});
    const unlistenGlobal = await listenGlobal('vantor://x', () => {});
    expect(() => {
      unlistenWindow();
      unlistenGlobal();
    }).not.toThrow();
  });

  it('uses a top-level invoke and passes an empty object by default', async () => {
    const calls: unknown[] = [];
    (window as any).__QUORVEX__ = {
      invoke: (cmd: string, args: unknown) => {
        calls.push([cmd, args]);
        return Promise.resolve('linux');
      },
    };
    await expect(invokeCore('vantor_desktop_platform')).resolves.toBe('linux');
    expect(calls).toEqual([['vantor_desktop_platform', {}]]);
  });
});
