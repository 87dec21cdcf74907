import { afterEach, describe, expect, it } from 'vitest';

import { searchSnippets, setSnippetAgentVisible, stashSnippet } from '../../src/snippets/snippetCommands';
import { cutText, detailHeading, emptyListTexts, escapeTarget, rowPreview, rowTitle, searchDelay, selectedSnippet, toolbarPlacement, withNewSnippet } from '../../src/snippets/snippetText';
import { isOpenableLink } from '../../src/views/chat/snippets/SnippetMarkdown';
import { installScriptedShell, type ScriptedShell } from '../support/scriptedShell';

let shell: ScriptedShell | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

const snippet = (id: string, content: string, note = '') => ({ id, content, note, agentVisible: true });

describe('snippet texts', () => {
  it.each([
    ['short', 10, 'short'],
    ['a'.repeat(60), 56, `${'a'.repeat(55)}…`],
    ['line one\nline two', 40, 'line one line two'],
  ])('cutText(%j, %i)', (text, limit, expected) => expect(cutText(text, limit)).toBe(expected));

  it('titles come from the note, else the content', () => {
    expect(rowTitle(snippet('a', 'body', 'Title'))).toBe('Title');
    expect(rowTitle(snippet('a', 'x'.repeat(70)))).toHaveLength(56);
    expect(rowPreview(snippet('a', 'y'.repeat(120)))).toHaveLength(96);
    expect(detailHeading(snippet('a', 'z'.repeat(60)))).toHaveLength(48);
  });

  it('selects the chosen snippet, else the first, and puts a new one first', () => {
    const list = [snippet('a', '1'), snippet('b', '2')];
    expect(selectedSnippet(list, 'b')?.id).toBe('b');
    expect(selectedSnippet(list, 'gone')?.id).toBe('a');
    expect(selectedSnippet([], null)).toBeNull();
    expect(withNewSnippet(list, snippet('b', 'new')).map((s) => [s.id, s.content])).toEqual([
      ['b', 'new'],
      ['a', '1'],
    ]);
  });

  it.each([
    ['', 0],
    ['abc', 120],
    [' ', 120],
  ])('search text %j waits %i ms', (query, delay) => expect(searchDelay(query)).toBe(delay));

  it('an empty answer to a search shows no hint', () => {
    expect(emptyListTexts('abc')).toEqual({ text: 'No snippets match that search.', hint: null });
    expect(emptyListTexts('').text).toBe('Nothing stashed yet.');
  });

  it.each([
    [{ creating: true, confirmOpen: true, editing: true, detailOpen: true }, 'create'],
    [{ creating: false, confirmOpen: true, editing: true, detailOpen: true }, 'confirm'],
    [{ creating: false, confirmOpen: false, editing: true, detailOpen: true }, 'detail-edit'],
    [{ creating: false, confirmOpen: false, editing: false, detailOpen: true }, 'detail'],
    [{ creating: false, confirmOpen: false, editing: true, detailOpen: false }, 'edit'],
    [{ creating: false, confirmOpen: false, editing: false, detailOpen: false }, 'fold'],
  ])('Escape in %j closes %s', (state, expected) => expect(escapeTarget(state)).toBe(expected));

  it.each([
    ['centred 38 px above', { left: 400, top: 300, width: 100, bottom: 320 }, { left: 332, top: 262 }],
    ['below when too close to the top', { left: 400, top: 20, width: 100, bottom: 40 }, { left: 332, top: 48 }],
    ['12 px from the left side', { left: 0, top: 300, width: 10, bottom: 320 }, { left: 12, top: 262 }],
    ['12 px from the right side', { left: 990, top: 300, width: 10, bottom: 320 }, { left: 752, top: 262 }],
  ])('the toolbar sits %s', (_name, box, expected) => expect(toolbarPlacement(box, 1000)).toEqual(expected));

  it.each([
    ['https://example.com', true],
    ['mailto:me@example.com', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    [undefined, false],
  ])('link %j opens outside: %s', (href, expected) => expect(isOpenableLink(href)).toBe(expected));
});

describe('snippet commands', () => {
  // A snippet as the core keeps and answers it: every key its record writes.
  const kept = (id: string, content: string, note: string, agentVisible: boolean) => ({
    id,
    content,
    note,
    agentVisible,
    conversationId: 'c',
    messageId: null,
    sourceRole: 'user',
    creator: 'user',
    createdAt: '2026-12-01T10:00:00Z',
    updatedAt: '2026-12-01T10:00:00Z',
  });

  it('stashes, searches and hides from the agent with the core\'s argument shapes, reading the snippets it answers', async () => {
    shell = installScriptedShell({
      vantor_stash_snippet: (args) => {
        const input = args.input as { content: string; note: string; agentVisible: boolean };
        return kept('s1', input.content, input.note, input.agentVisible);
      },
      vantor_search_snippets: () => [kept('s1', 'kept', 'Note', true), kept('s2', 'hidden', '', false)],
      vantor_set_snippet_agent_visible: (args) => kept(String(args.id), 'kept', 'Note', args.agentVisible === true),
    });
    const stored = await stashSnippet({ content: 'kept', note: 'Note', conversationId: 'c', sourceRole: 'user', agentVisible: false });
    expect(stored).toEqual({ id: 's1', content: 'kept', note: 'Note', agentVisible: false });
    expect(shell.calls[0].args).toEqual({
      input: { content: 'kept', note: 'Note', conversationId: 'c', messageId: null, sourceRole: 'user', agentVisible: false },
    });
    expect(await searchSnippets('kep')).toEqual([
      { id: 's1', content: 'kept', note: 'Note', agentVisible: true },
      { id: 's2', content: 'hidden', note: '', agentVisible: false },
    ]);
    expect(shell.calls[1].args).toEqual({ query: 'kep', limit: 50 });
    expect(await setSnippetAgentVisible('s1', false)).toEqual({ id: 's1', content: 'kept', note: 'Note', agentVisible: false });
    expect(shell.calls[2].args).toEqual({ id: 's1', agentVisible: false });
  });
});
