import { afterEach, describe, expect, it } from 'vitest';

import { invokeCore, isDesktopShell, listenWindow } from '../src/bridge';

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
  it('rejects calls and subscriptions with a message string', async () => {
    await expect(invokeCore('vantor_desktop_platform')).rejects.toBe('The desktop shell is not available.');
    await expect(listenWindow('vantor://x', () => {})).rejects.toBe('The desktop shell is not available.');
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
