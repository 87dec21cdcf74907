// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { shallowEqual } from '../../src/core/shallow';
import { createStore } from '../../src/core/store';

describe('shallowEqual', () => {
  const same = { a: 1 };
  it.each([
    ['identical primitives', 1, 1, true],
    ['NaN and NaN', NaN, NaN, true],
    ['different primitives', 1, 2, false],
    ['null and undefined', null, undefined, false],
    ['a value and nothing', {}, undefined, false],
    ['objects with the same values', { a: 1, b: 'x' }, { a: 1, b: 'x' }, true],
    ['objects with an extra key', { a: 1 }, { a: 1, b: 2 }, false],
    ['objects with a nested object of another identity', { a: { x: 1 } }, { a: { x: 1 } }, false],
    ['objects sharing a nested object', { a: same }, { a: same }, true],
    ['arrays of equal elements', [1, 'a'], [1, 'a'], true],
    ['arrays of another length', [1], [1, 2], false],
    ['arrays of shallow-equal objects', [{ a: 1 }], [{ a: 1 }], true],
    ['an array and an object', [1], { 0: 1 }, false],
  ])('%s', (_name, a, b, expected) => {
    expect(shallowEqual(a, b)).toBe(expected);
  });
});

describe('createStore', () => {
  it('publishes a new object to every listener in order, and the current one to nobody', () => {
    const store = createStore({ n: 0 });
    const heard: string[] = [];
    store.subscribe(() => heard.push('first'));
    const stop = store.subscribe(() => heard.push('second'));
    const next = { n: 1 };
    store.publish(next);
    store.publish(next);
    expect(heard).toEqual(['first', 'second']);
    stop();
    store.publish({ n: 2 });
    expect(heard).toEqual(['first', 'second', 'first']);
  });

  it('seeds without notifying', () => {
    const store = createStore({ n: 0 });
    let calls = 0;
    store.subscribe(() => (calls += 1));
    store.seed({ n: 5 });
    expect(store.get()).toEqual({ n: 5 });
    expect(calls).toBe(0);
  });
});
