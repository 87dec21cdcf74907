// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { briefingStart, completionFor, findMention, hintBrief, showsLiteHint } from '../../../../src/views/chat/composer/roduzazedMention';

describe('the mention in a draft', () => {
  it.each([
    // draft, ghost, complete, trigger query (null: none), hint shown
    ['@r', 'oduzazed', false, '', true],
    ['@rod', 'uzazed', false, '', true],
    ['@RoD', 'uzazed', false, '', true],
    ['@roduzazed', '', true, '', true],
    ['make a landing page @roduzazed', '', true, 'make a landing page', true],
    ['fix the build @rod', 'uzazed', false, 'fix the build', true],
    ['fix the build @rod   ', '', false, 'fix the build', false],
    ['@roduzazed   build   the\n\tsite  ', '', true, 'build the site', true],
    ['ship   it @roduzazed  and\ntest it', '', true, 'ship it and test it', true],
    ['@rod and then more', '', false, null, false],
    ['@roduzazedx', null, false, null, false],
    ['@rx', null, false, null, false],
    ['mail me@rod', null, false, null, false],
    ['first @rodu then @rx', '', false, null, false],
    ['plain text', null, false, null, false],
  ])('%j', (draft, ghost, complete, query, hint) => {
    const mention = findMention(draft);
    if (ghost === null) {
      expect(mention).toBeNull();
    } else {
      expect(mention).not.toBeNull();
      expect(mention!.ghost).toBe(ghost);
      expect(mention!.complete).toBe(complete);
      expect(mention!.triggerQuery).toBe(query);
    }
    expect(showsLiteHint(mention)).toBe(hint);
  });

  it('takes the last mention of a draft with several', () => {
    const mention = findMention('@roduzazed one @ro');
    expect(mention?.typed).toBe('@ro');
    expect(mention?.ghost).toBe('duzazed');
  });
});

describe('a draft that begins with the mention', () => {
  it.each([
    ['@roduzazed ', ''],
    ['@roduzazed build it', 'build it'],
    ['  @RODUZAZED\nbuild it', 'build it'],
    ['@roduzazed', null],
    ['@roduzazedx build', null],
    ['build @roduzazed it', null],
  ])('%j switches to briefing with %j', (draft, rest) => {
    expect(briefingStart(draft)).toBe(rest);
  });
});

describe('the hint button', () => {
  it.each([
    ['make a page @roduzazed', 'make a page'],
    ['make a @roduzazed page', 'make a page'],
    ['fix it @ro', 'fix it'],
    ['@roduzazed', ''],
  ])('starts briefing from %j with %j', (draft, brief) => {
    expect(hintBrief(draft)).toBe(brief);
  });
});

describe('accepting the completion', () => {
  const plain = { metaKey: false, ctrlKey: false, altKey: false, caretAtEnd: true };
  it.each([
    // draft, key, extra key state, result (null: the key is not taken)
    ['@rod', 'Tab', {}, { draft: '', briefing: true }],
    ['@r', 'ArrowRight', {}, { draft: '', briefing: true }],
    ['fix the build @rod', 'Tab', {}, { draft: 'fix the build @roduzazed', briefing: false }],
    ['fix the build @rod', 'ArrowRight', {}, { draft: 'fix the build @roduzazed', briefing: false }],
    ['fix the build @rod', 'ArrowRight', { caretAtEnd: false }, null],
    ['fix the build @rod', 'Tab', { caretAtEnd: false }, { draft: 'fix the build @roduzazed', briefing: false }],
    ['fix the build @rod', 'Tab', { ctrlKey: true }, null],
    ['fix the build @rod', 'Tab', { altKey: true }, null],
    ['fix the build @rod', 'Tab', { metaKey: true }, null],
    ['fix the build @rod', 'Enter', {}, null],
    ['do it @roduzazed  ', 'Tab', {}, { draft: 'do it @roduzazed  ', briefing: false }],
    ['@roduzazed', 'Tab', {}, { draft: '', briefing: true }],
    ['@roduzazed', 'ArrowRight', {}, null],
    ['@roduzazed then more', 'Tab', {}, null],
    ['@rod then', 'Tab', {}, null],
    ['no mention', 'Tab', {}, null],
  ])('%j with %s %j', (draft, key, extra, result) => {
    expect(completionFor(draft, findMention(draft), { ...plain, ...extra, key })).toEqual(result);
  });
});
