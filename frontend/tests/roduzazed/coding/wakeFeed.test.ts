// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';

import { metaOf } from '../../../src/feed/feedItem';
import { resetThreadFeedsForTests, threadFeedItems } from '../../../src/feed/feedStore';
import { readRoduzazedFeedItem, type RoduzazedFeedAssistant, type RoduzazedFeedItem } from '../../../src/core/pageRecords.generated';
import { applyRoduzazedFeedItem, resetWakeFeedForTests } from '../../../src/roduzazed/coding/wakeFeed';
import { assistantItem, toolResultItem, toolStartItem, wakeSealItem, wakeStartItem } from '../../support/roduzazedFeed';
import { groupBlocks } from '../../../src/views/chat/transcript/blocks';

beforeEach(() => {
  resetThreadFeedsForTests();
  resetWakeFeedForTests();
});

const apply = (item: RoduzazedFeedItem) => applyRoduzazedFeedItem(item, item.threadId);
const assistant = (fields: Partial<RoduzazedFeedAssistant>) => apply(assistantItem(fields));
const item = (id: string) => threadFeedItems('th').find((entry) => entry.id === id);
const ids = () => threadFeedItems('th').map((entry) => entry.id);

describe('wake records in the coding thread', () => {
  it.each<[string, Partial<RoduzazedFeedAssistant>[], string | undefined]>([
    ['fragments append', [{ contentFragment: 'Hel' }, { contentFragment: 'lo' }], 'Hello'],
    ['a replacement replaces', [{ contentFragment: 'draft' }, { contentFragment: 'final', contentReplace: true }], 'final'],
    ['an empty replacement clears the live text', [{ contentFragment: 'draft' }, { contentFragment: '', contentReplace: true }], ''],
    ['an empty fragment changes nothing', [{ contentFragment: 'kept' }, { contentFragment: '' }], 'kept'],
    ['nothing streamed writes no row', [{ contentFragment: '' }], undefined],
  ])('%s', (_name, records, expected) => {
    for (const record of records) assistant(record);
    expect(item('w1')?.content).toBe(expected);
  });

  it('the streaming text is a Roduzazed row of its wake, with the provider model', () => {
    assistant({ contentFragment: 'Planning the next step' });
    const row = item('w1')!;
    expect(row).toMatchObject({ type: 'text', role: 'user', turnId: 'w1' });
    expect(metaOf(row)).toMatchObject({ actor: 'roduzazed', roduzazed: true, humanProxy: true, viaRoduzazed: true, providerModel: 'm/driver', streaming: true });
    expect(groupBlocks(threadFeedItems('th')).blocks.map((block) => block.role)).toEqual(['roduzazed']);
  });

  it('reasoning streams under its own id and the seal clears it', () => {
    assistant({ reasoningFragment: 'think' });
    assistant({ reasoningFragment: 'ing' });
    expect(item('w1:reasoning')?.content).toBe('thinking');
    expect(metaOf(item('w1:reasoning'))).toMatchObject({ liveKind: 'reasoning', streaming: true });
    assistant({ reasoningFragment: 'anew', reasoningReplace: true });
    expect(item('w1:reasoning')?.content).toBe('anew');
    apply(wakeSealItem({ content: 'Handing off.' }));
    expect(item('w1:reasoning')).toBeUndefined();
  });

  it('the seal takes the row of the close call it answers; the wake\'s answered calls stay', () => {
    apply(toolStartItem({ toolCallId: 'call_read', toolName: 'search_repo', arguments: {} }));
    apply(toolResultItem({ toolCallId: 'call_read', toolName: 'search_repo', arguments: {}, ok: true, resultText: '1 hit' }));
    apply(toolStartItem({ toolCallId: 'call_close', toolName: 'mark_outcome_as_fully_delivered', arguments: {} }));
    expect(item('call_close')).toMatchObject({ status: 'running' });
    apply(wakeSealItem({ content: 'The total is 2.', closeAction: 'delivered', summary: 'The total is 2.' }));
    expect(item('call_close')).toBeUndefined();
    expect(item('call_read')).toMatchObject({ status: 'done', result: '1 hit' });
    expect(threadFeedItems('th').some((entry) => entry.status === 'running')).toBe(false);
  });

  it('a tool call starts running and ends done or failed; its dump is suppressed', () => {
    apply(toolStartItem({ toolCallId: 'call_1', toolName: 'search_repo', arguments: { query: 'x' } }));
    expect(item('call_1')).toMatchObject({ type: 'tool', status: 'running', name: 'search_repo', args: { query: 'x' } });
    expect(metaOf(item('call_1'))).toMatchObject({ roduzazedWorkspaceTool: true, suppressToolDump: true, providerToolCallId: 'call_1', streamedToolStart: true, actor: 'roduzazed' });
    apply(toolResultItem({ toolCallId: 'call_1', toolName: 'search_repo', arguments: { query: 'x' }, ok: true, resultText: '3 hits' }));
    expect(item('call_1')).toMatchObject({ status: 'done', result: '3 hits' });
    apply(toolStartItem({ toolCallId: 'call_2', toolName: 'inspect_file', arguments: {} }));
    apply(toolResultItem({ toolCallId: 'call_2', toolName: 'inspect_file', arguments: {}, ok: false, resultText: 'missing' }));
    expect(item('call_2')).toMatchObject({ status: 'error', result: 'missing' });
    expect(ids()).toEqual(['call_1', 'call_2']);
  });

  it('the hand-off of files to the coding agent is never drawn', () => {
    apply(toolStartItem({ toolCallId: 'call_9', toolName: 'files_to_pass_coding_agent_this_turn', arguments: {} }));
    apply(toolResultItem({ toolCallId: 'call_9', toolName: 'files_to_pass_coding_agent_this_turn', arguments: {}, ok: true, resultText: 'ok' }));
    expect(ids()).toEqual([]);
  });

  it('the seal replaces the live text with the final text and completes the wake', () => {
    assistant({ contentFragment: 'streamed draft' });
    apply(wakeSealItem({ content: 'Build the login page.', closeAction: 'hand_off', summary: 'Login page' }));
    const row = item('w1')!;
    expect(row.content).toBe('Build the login page.');
    expect(metaOf(row)).toMatchObject({ streaming: false, closeAction: 'hand_off', summary: 'Login page' });
    expect(typeof metaOf(row).turnCompletedAt).toBe('string');
    expect(ids()).toEqual(['w1']);
  });

  it('a seal without text keeps what streamed', () => {
    assistant({ contentFragment: 'streamed' });
    apply(wakeSealItem({ content: '' }));
    expect(item('w1')?.content).toBe('streamed');
  });

  it.each<[string, Partial<RoduzazedFeedAssistant>]>([
    ['no wake id', { assistantId: '', contentFragment: 'x' }],
    ['no thread', { threadId: '', contentFragment: 'x' }],
  ])('a record with %s changes nothing', (_name, fields) => {
    expect(assistant(fields)).toBe(false);
    expect(ids()).toEqual([]);
  });

  it('each item the core writes is read as the record of its phase, and one of another shape is told', () => {
    for (const item of [wakeStartItem(), assistantItem({ contentFragment: 'x' }), toolStartItem(), toolResultItem({ ignored: true, reason: 'handoff_in_same_batch' }), wakeSealItem({ closeAction: 'done', summary: 's' })]) {
      expect(readRoduzazedFeedItem(item)).toEqual(item);
    }
    // Outside a production build an item of none of the feed's shapes throws, naming the event and how the
    // item misses each shape; a production page reads it as none.
    const { model: _model, ...noModel } = assistantItem();
    for (const [drifted, told] of [
      [{ ...wakeSealItem(), phase: 'mystery' }, 'phase "wake_seal" (.phase is the text "mystery", not one of "wake_seal")'],
      [noModel, 'phase "assistant" (the payload lacks model)'],
      [{ ...toolResultItem(), ok: 'true' }, 'phase "tool_result" (.ok is the text "true", not a boolean)'],
      [{ ...wakeStartItem(), threadId: undefined }, 'phase "wake_start" (the payload lacks threadId)'],
      [null, 'phase "wake_start" (the payload is null, not an object)'],
      ['w1', 'phase "wake_seal" (the payload is the text "w1", not an object)'],
    ] as const) {
      const read = () => readRoduzazedFeedItem(drifted);
      expect(read).toThrow('The core\'s "vantor://roduzazed-feed" event has none of the shapes of its record RoduzazedFeedItem: the payload fits none of its shapes: phase "wake_start" (');
      expect(read).toThrow(told);
    }
    // A key no item of the feed writes is refused outside a production build.
    expect(() => readRoduzazedFeedItem({ ...wakeSealItem(), text: 'Go.' })).toThrow(/key its record does not name: text/);
  });

  it('the start of a wake draws nothing', () => {
    expect(apply(wakeStartItem())).toBe(true);
    expect(ids()).toEqual([]);
  });
});
