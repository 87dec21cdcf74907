// @vitest-environment node
import { beforeAll, describe, expect, it } from 'vitest';

import { createHistoryDatabase } from '../../src/history/historyDatabase';
import { memoryFolder } from '../support/memoryDirectory';
import { fileRows, startHistoryEngine } from './historyFileRows';

beforeAll(() => startHistoryEngine());

const events = [
  { id: 'sys', type: 'system', content: 'rules' },
  { id: 'u', type: 'message', role: 'user', content: 'hello' },
  { id: 'think', type: 'message', role: 'assistant', content: 'hmm', metadata: { reasoning: true } },
  { id: 'live', type: 'message', role: 'assistant', content: 'hmm 2', metadata: { liveKind: 'reasoning' } },
  { id: 'hidden', type: 'message', role: 'assistant', content: 'for the model', metadata: { ephemeralForModel: true } },
  { id: 'a', type: 'message', role: 'assistant', content: 'answer' },
  { id: 'c1', type: 'tool_call', toolCallId: 'call-1', name: 'read', args: { path: '/a' }, status: 'running', metadata: { from: 'call' } },
  { id: 'r1-old', type: 'tool_result', toolCallId: 'call-1', status: 'error', error: 'first try' },
  {
    id: 'r1',
    type: 'tool_result',
    toolCallId: 'call-1',
    status: 'done',
    result: 'text',
    metadata: { from: 'result' },
    observation: {
      kind: 'read',
      paths: ['/a', '/b'],
      files: [{ path: '/a', editable_block_id: 'b1', operation: 'read', contentChars: 4 }],
      completed_changes: [{ path: '/a', operation: 'modify', contentChars: 9 }],
    },
  },
  { id: 'c2', type: 'tool_call', name: 'list' },
  { id: 'c3', type: 'tool_call', toolCallId: 'call-3', name: 'grep', status: 'queued' },
  { id: 'orphan', type: 'tool_result', toolCallId: 'call-9', error: 'boom' },
  { id: 'orphan-ok', type: 'tool_result', toolCallId: 'call-8' },
  { id: 'legacy', type: 'message', name: 'shell', result: 'ran' },
  { id: 'nameless', type: 'message', content: 'no role, no name' },
];

describe('the feed view', () => {
  it('gives one row per feed item from messages, tool calls, orphan results and legacy tools', async () => {
    const root = await memoryFolder('copy');
    const db = createHistoryDatabase();
    await db.saveThread(root, { thread: { id: 'th', turns: [{ id: 'before', rawEvents: [] }, { id: 'tu', model: 'm', rawEvents: events }] } });
    const rows = await fileRows(
      root,
      'SELECT item_id, item_kind, item_role, display_group_id, sort_key, status, name, result, error, metadata_json, turn_model FROM conversation_feed_ui_v1 ORDER BY sort_key',
    );
    const columns = ['item_id', 'item_kind', 'item_role', 'display_group_id', 'sort_key', 'status', 'name', 'result', 'error', 'metadata_json'];
    expect(rows.map((row) => columns.map((column) => row[column]))).toEqual([
      ['sys', 'system', 'system', 'sys', '000000000001.000000000000', null, null, null, null, null],
      ['u', 'user_message', 'user', 'u', '000000000001.000000000001', null, null, null, null, null],
      ['think', 'reasoning', 'assistant', 'tu:assistant', '000000000001.000000000002', null, null, null, null, '{"reasoning":true}'],
      ['live', 'reasoning', 'assistant', 'tu:assistant', '000000000001.000000000003', null, null, null, null, '{"liveKind":"reasoning"}'],
      ['a', 'assistant_text', 'assistant', 'tu:assistant', '000000000001.000000000005', null, null, null, null, null],
      ['call-1', 'tool', 'tool', 'call-1', '000000000001.000000000006', 'done', 'read', 'text', null, '{"from":"result"}'],
      ['c2', 'tool', 'tool', 'c2', '000000000001.000000000009', 'running', 'list', null, null, null],
      ['call-3', 'tool', 'tool', 'call-3', '000000000001.000000000010', 'queued', 'grep', null, null, null],
      ['call-9', 'tool', 'tool', 'call-9', '000000000001.000000000011', 'error', null, null, 'boom', null],
      ['call-8', 'tool', 'tool', 'call-8', '000000000001.000000000012', 'done', null, null, null, null],
      ['legacy', 'tool', 'tool', 'legacy', '000000000001.000000000013', 'done', 'shell', 'ran', null, null],
    ]);
    expect(rows.every((row) => row.turn_model === 'm')).toBe(true);
  });

  it("gathers a tool item's observation lists from its result", async () => {
    const root = await memoryFolder('copy');
    await createHistoryDatabase().saveThread(root, { thread: { id: 'th', turns: [{ id: 'tu', rawEvents: events }] } });
    const [row] = await fileRows(root, "SELECT * FROM conversation_feed_ui_v1 WHERE item_id = 'call-1'");
    expect(row.observation_kind).toBe('read');
    expect(JSON.parse(String(row.observation_paths_json))).toEqual(['/a', '/b']);
    expect(JSON.parse(String(row.observation_queries_json))).toEqual([]);
    expect(JSON.parse(String(row.observation_edits_json))).toEqual([]);
    const file = { path: '/a', editable_block_id: 'b1', operation: 'read', mode: null, status: null, contentHash: null, contentChars: 4, replacementChars: null, oldContentChars: null };
    expect(JSON.parse(String(row.observation_files_json))).toEqual([file]);
    expect(JSON.parse(String(row.observation_completed_changes_json))).toEqual([
      { ...file, editable_block_id: null, operation: 'modify', contentChars: 9, kind: 'modify', content_bytes: 9 },
    ]);
    const [plain] = await fileRows(root, "SELECT observation_kind, observation_files_json FROM conversation_feed_ui_v1 WHERE item_id = 'u'");
    expect(plain).toEqual({ observation_kind: null, observation_files_json: '[]' });
  });
});
