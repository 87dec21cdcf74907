// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { ChatProvider } from '../../../src/llm/client/chatProvider';
import { readJsonObject } from '../../../src/llm/client/jsonObjectReader';
import { schemaErrors } from '../../../src/llm/client/schemaCheck';
import { readStructuredAnswer, structuredSideCall, type SideCallTrace } from '../../../src/llm/client/structuredSideCall';
import { delta, startLocalProvider, type LocalProvider } from './localProvider';

const schema = {
  type: 'object',
  additionalProperties: false,
  required: ['verdict', 'notes'],
  properties: {
    verdict: { type: 'string', enum: ['go', 'stop'] },
    notes: { type: 'array', maxItems: 2, items: { type: 'string', minLength: 1 } },
    score: { type: 'integer' },
  },
};

describe('reading a JSON object', () => {
  it.each([
    ['  {"a": 1, "b": "x"} trailing prose', { a: 1, b: 'x' }],
    ['{"a": {"b": [1, "]"]}, "c": true}', { a: { b: [1, ']'] }, c: true }],
    ['{"a": 1, "b": 2, "c": "cut off', { a: 1, b: 2 }],
    ['{"a": 1, "b": 2, "c": 3', { a: 1, b: 2 }],
    ['{}', {}],
    ['{"a": null}', { a: null }],
  ])('reads %j', (text, value) => {
    expect(readJsonObject(text)).toEqual(value);
  });

  it.each([
    ['Sure! {"a": 1}', 'response must begin with a JSON object'],
    ["{'a': 1}", 'object field names and string values must use JSON quotes'],
    ['{"a": 1, "a": 2}', 'duplicate field "a"'],
    ['{"a" 1}', "field a is missing ':'"],
    ['{"a": [1, 2}', 'mismatched JSON container; expected ]'],
    ['{"a": , "b": 1}', 'field has no JSON value'],
    ['{"a": "x" "b": 1}', "field a is not followed by ',' or '}'"],
    ['{"a": yes}', 'object field names and string values must use JSON quotes'],
  ])('refuses %j', (text, message) => {
    expect(() => readJsonObject(text)).toThrow(message);
  });
});

describe('checking against the schema', () => {
  it.each([
    [{ verdict: 'go', notes: ['a'] }, []],
    [{ verdict: 'maybe', notes: [] }, ['$.verdict is outside its enum']],
    [{ verdict: 'go' }, ['$.notes is incomplete']],
    [{ verdict: 'go', notes: [], extra: 1 }, ['$.extra is not in the schema']],
    [{ verdict: 'go', notes: ['a', 'b', 'c'] }, ['$.notes exceeds maxItems']],
    [{ verdict: 'go', notes: [''] }, ['$.notes[0] is below minLength']],
    [{ verdict: 'go', notes: [], score: 1.5 }, ['$.score must be an integer']],
    [[], ['$ must be an object']],
  ])('%j', (value, errors) => {
    expect(schemaErrors(value, schema)).toEqual(errors);
  });

  it('needs one matching branch of anyOf', () => {
    const either = { anyOf: [{ type: 'string' }, { type: 'number' }] };
    expect(schemaErrors(1, either)).toEqual([]);
    expect(schemaErrors(true, either)).toEqual(['$ does not match any allowed schema: $ must be a string | $ must be a number']);
    expect(schemaErrors('x', { type: ['string', 'null'] })).toEqual([]);
  });

  it('names the call in a violation', () => {
    expect(() => readStructuredAnswer('{"verdict": "go"', schema, 'Brief review', 'brief')).toThrow(
      'STRUCTURED_OUTPUT_INVARIANT_VIOLATION: Brief review / brief did not produce its required JSON artifact: $.notes is incomplete',
    );
  });
});

describe('the structured side call', () => {
  let local: LocalProvider;
  let provider: ChatProvider;
  beforeAll(async () => {
    local = await startLocalProvider();
    provider = { provider: 'openai_compatible', endpoint: `${local.base}/side/v1/chat/completions`, apiKey: 'k', model: 'fake-coder', webSearch: false };
  });
  afterAll(async () => local.close());

  it('repeats once after an answer that does not read, with a pause of a second', async () => {
    local.script('side', { events: [delta({ content: 'Here you go: {"verdict": "go"}' })] }, { events: [delta({ content: '{"verdict": "go", ' }), delta({ content: '"notes": ["ok"]}' })] });
    const pauses: number[] = [];
    const traces: SideCallTrace[] = [];
    const value = await structuredSideCall({
      chatProvider: provider,
      title: 'Brief review',
      instructions: 'Review the brief.',
      payload: 'The brief.',
      schemaName: 'brief',
      schema,
      traces,
      pause: async (ms) => {
        pauses.push(ms);
      },
    });
    expect(value).toEqual({ verdict: 'go', notes: ['ok'] });
    expect(pauses).toEqual([1000]);
    expect(traces.map((t) => t.mode)).toEqual(['STRUCTURED_SIDE_CALL', 'STRUCTURED_SIDE_CALL']);
    const body = local.requests.at(-1)!.body;
    expect(body.messages).toEqual([{ role: 'system', content: 'Brief review\n\nReview the brief.\n\nThe brief.' }]);
    expect(body.response_format).toEqual({ type: 'json_schema', json_schema: { name: 'brief', strict: true, schema } });
  });

  it('throws the last attempt\'s failure', async () => {
    local.script('side', { events: [delta({ content: '{"verdict": "no"}' })] }, { events: [delta({ content: '{"verdict": "maybe", "notes": []}' })] });
    await expect(
      structuredSideCall({ chatProvider: provider, instructions: 'i', payload: 'p', schema, pause: async () => {} }),
    ).rejects.toThrow('Structured side call / structured_side_call did not produce its required JSON artifact: $.verdict is outside its enum');
  });
});
