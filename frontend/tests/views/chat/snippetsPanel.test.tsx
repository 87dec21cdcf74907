import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { EXPAND_SNIPPETS, SNIPPETS_REVISION } from '../../../src/snippets/snippetCommands';
import { FOLDED_FACE, snippetsFaceReducer, type SnippetsFace, type SnippetsFaceAction } from '../../../src/views/chat/snippets/snippetsFace';
import { FOLD_AFTER_ADD_MS } from '../../../src/views/chat/snippets/snippetActions';
import { SnippetsPanel } from '../../../src/views/chat/snippets/SnippetsPanel';
import { CLOSING_MS } from '../../../src/views/chat/snippets/useSnippetsPanelView';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after() {
    vi.useRealTimers();
    shell?.uninstall();
    shell = null;
  },
});

const face = (flags: Partial<SnippetsFace> = {}): SnippetsFace => ({ ...FOLDED_FACE, ...flags });
const listFace = face({ expanded: true });
const detailFace = face({ expanded: true, detailOpen: true });
const editFace = face({ expanded: true, detailOpen: true, editing: true });

describe('the snippets panel face', () => {
  it.each<[string, SnippetsFace, SnippetsFaceAction, Partial<SnippetsFace>]>([
    ['the card expands the panel', face(), { type: 'expand' }, { expanded: true }],
    ['a window opening shows the list over any face', face({ closing: true, creating: true, detailOpen: true, editing: true }), { type: 'open' }, { expanded: true, editing: true }],
    ['the card opens the form', face({ closing: true, detailOpen: true }), { type: 'openCreate' }, { expanded: true, creating: true }],
    ['a row opens its detail to read', face({ expanded: true, editing: true }), { type: 'openDetail', edit: false }, { expanded: true, detailOpen: true }],
    ['the row menu opens the detail to edit', listFace, { type: 'openDetail', edit: true }, { expanded: true, detailOpen: true, editing: true }],
    ['back from the detail ends its edit', editFace, { type: 'closeDetail' }, { expanded: true }],
    ['a save ends the edit', editFace, { type: 'stopEdit' }, { expanded: true, detailOpen: true }],
    ['the shown snippet deleted closes its detail', { ...editFace, confirmOpen: true }, { type: 'deleted', wasShown: true }, { expanded: true }],
    ['another snippet deleted keeps the detail', { ...detailFace, confirmOpen: true }, { type: 'deleted', wasShown: false }, { expanded: true, detailOpen: true }],
    ['an add under way', face({ expanded: true, creating: true }), { type: 'addStarted' }, { expanded: true, creating: true, adding: true }],
    ['an add that failed', face({ expanded: true, creating: true, adding: true }), { type: 'addFailed' }, { expanded: true, creating: true }],
    ['an add done', face({ expanded: true, creating: true, adding: true }), { type: 'addDone' }, { expanded: true, creating: true, added: true }],
    ['the fold after an add', face({ expanded: true, creating: true, added: true }), { type: 'foldAfterAdd' }, { expanded: true, closing: true }],
    ['the fold after an add ends', face({ expanded: true, closing: true }), { type: 'foldedAfterAdd' }, {}],
    ['a fold ends with every face closed', face({ expanded: true, closing: true, detailOpen: true, editing: true, confirmOpen: true, menu: { x: 1, y: 2, id: 'a' } }), { type: 'folded' }, {}],
    ['Escape leaves the form', face({ expanded: true, creating: true }), { type: 'stepBack', from: 'create' }, { expanded: true }],
    ['Escape drops the delete question', { ...detailFace, confirmOpen: true }, { type: 'stepBack', from: 'confirm' }, { expanded: true, detailOpen: true }],
    ['Escape leaves an edit in the detail', editFace, { type: 'stepBack', from: 'detail-edit' }, { expanded: true, detailOpen: true }],
    ['Escape leaves the detail', detailFace, { type: 'stepBack', from: 'detail' }, { expanded: true }],
    ['Escape leaves an edit without a detail', face({ expanded: true, editing: true }), { type: 'stepBack', from: 'edit' }, { expanded: true }],
  ])('%s', (_name, before, action, after) => {
    expect(snippetsFaceReducer(before, action)).toEqual(face(after));
  });

  it('a fold keeps the revision, which only counts up', () => {
    const read = snippetsFaceReducer(snippetsFaceReducer(listFace, { type: 'revise' }), { type: 'revise' });
    expect(read.revision).toBe(2);
    expect(snippetsFaceReducer(read, { type: 'folded' })).toEqual(face({ revision: 2 }));
  });

  it.each<[string, SnippetsFace, SnippetsFaceAction]>([
    ['an expand of an expanded panel', listFace, { type: 'expand' }],
    ['a close of a closed form', listFace, { type: 'closeCreate' }],
    ['the same menu again', face({ menu: null }), { type: 'menu', menu: null }],
  ])('%s keeps the same state value', (_name, before, action) => {
    expect(snippetsFaceReducer(before, action)).toBe(before);
  });
});

// The panel as a person walks it, against a scripted stash.
function stash() {
  let rows = [
    { id: 's1', content: 'first body', note: 'First', agentVisible: true },
    { id: 's2', content: 'second body', note: 'Second', agentVisible: true },
  ];
  return installScriptedShell({
    vantor_search_snippets: () => rows,
    vantor_stash_snippet: (args) => {
      const input = args.input as { content: string; note: string; agentVisible: boolean };
      const row = { id: `s${rows.length + 1}`, content: input.content, note: input.note, agentVisible: input.agentVisible };
      rows = [row, ...rows];
      return row;
    },
    vantor_update_snippet_text: (args) => {
      rows = rows.map((row) => (row.id === args.id ? { ...row, content: String(args.content), note: String(args.note) } : row));
      return null;
    },
    vantor_set_snippet_archived: (args) => {
      rows = rows.filter((row) => row.id !== args.id);
      return null;
    },
  });
}

const q = (selector: string) => page.container.querySelector<HTMLElement>(selector);
const button = (label: string) => {
  const found = Array.from(page.container.querySelectorAll<HTMLButtonElement>('button')).find((b) => b.getAttribute('aria-label') === label || b.textContent?.trim() === label);
  if (!found) throw new Error(`no button "${label}" in ${page.container.innerHTML}`);
  return found;
};
const heading = () => q('.snippets-panel h3')?.textContent ?? null;
const rows = () => Array.from(page.container.querySelectorAll('.snippets-row-title')).map((row) => row.textContent);

async function press(element: HTMLElement | null) {
  await act(async () => {
    element!.click();
    await settle();
  });
}
async function key(name: string) {
  await act(async () => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
    await settle();
  });
}
/**
 * A key press and the render it brings, read before any timer can run: the closing face lasts only
 * its animation, which a loaded machine can outlast between two turns of the event loop.
 */
function pressKeyNow(name: string) {
  act(() => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  });
}
async function typeInto(label: string, value: string) {
  const field = page.container.querySelector<HTMLTextAreaElement | HTMLInputElement>(`[aria-label="${label}"]`)!;
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value')!.set!;
    setter.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await settle();
  });
}
/** Lets the page run until the list shows these rows (a read of the stash may be under way). */
async function untilRows(expected: string[]) {
  await until(() => JSON.stringify(rows()) === JSON.stringify(expected), `the rows ${JSON.stringify(expected)}`);
  expect(rows()).toEqual(expected);
}
/** Lets the page run until `done` holds (timers fire late on a loaded machine). */
async function until(done: () => boolean, what: string) {
  const deadline = Date.now() + 20_000;
  while (!done()) {
    if (Date.now() > deadline) throw new Error(`still waiting for ${what}: ${page.container.innerHTML}`);
    await wait(10);
  }
}
/** A turn of the event loop that the test's clock does not hold back. */
const turn = () => new Promise<void>((resolve) => setImmediate(resolve));
/** Runs what is due on the test's clock, and what it sets going, until `done` holds. */
async function untilOnFakeClock(done: () => boolean, what: string) {
  for (let turns = 0; !done(); turns += 1) {
    if (turns > 200) throw new Error(`still waiting for ${what}: ${page.container.innerHTML}`);
    await advance(0);
  }
}
/** Moves the test's clock on by `ms`, and lets the page draw what came due. */
async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
    for (let i = 0; i < 6; i += 1) await turn();
  });
}
async function wait(ms: number) {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, ms));
    await settle();
  });
}

describe('the snippets panel', () => {
  it('steps through its faces: list, detail, edit, delete, Escape, fold, a new snippet and the fold after it', async () => {
    shell = stash();
    await act(async () => {
      page.root.render(<SnippetsPanel activeThreadId="chat-1" />);
      await settle();
    });
    expect(q('.snippets-card')).not.toBeNull();
    expect(q('.snippets-panel')).toBeNull();

    // The card opens the list, read from the stash.
    await press(q('.snippets-card'));
    await until(() => rows().length === 2, 'the list');
    expect(q('.snippets-panel')?.getAttribute('aria-label')).toBe('Snippets');
    await untilRows(['First', 'Second']);

    // A row's detail; Escape goes back to the list.
    await press(q('.snippets-row'));
    expect(q('.snippets-panel')?.getAttribute('aria-label')).toBe('First');
    await key('Escape');
    expect(q('.snippets-panel')?.getAttribute('aria-label')).toBe('Snippets');
    await untilRows(['First', 'Second']);

    // The detail's edit: Escape leaves the edit, then the detail; a save ends it.
    await press(q('.snippets-row'));
    await press(button('Edit'));
    expect(heading()).toBe('Edit snippet');
    await key('Escape');
    expect(heading()).toBe('First');
    await press(button('Edit'));
    await typeInto('Snippet title', 'First kept');
    await press(button('Save changes'));
    await until(() => heading() === 'First kept', 'the saved title');
    await press(button('Back to snippet list'));
    await untilRows(['First kept', 'Second']);

    // The delete question: Escape drops it; a delete closes the detail of the deleted snippet.
    const second = page.container.querySelectorAll<HTMLElement>('.snippets-row')[1];
    await press(second);
    await press(button('Delete snippet'));
    expect(q('.snippets-confirm')).not.toBeNull();
    await key('Escape');
    expect(q('.snippets-confirm')).toBeNull();
    expect(heading()).toBe('Second');
    await press(button('Delete snippet'));
    await press(q('.snippets-danger'));
    await until(() => q('.snippets-panel')?.getAttribute('aria-label') === 'Snippets', 'the list after the delete');
    await untilRows(['First kept']);

    // Escape in the list folds the panel after its closing animation.
    pressKeyNow('Escape');
    expect(q('.snippets-panel')?.getAttribute('data-closing')).toBe('true');
    await until(() => q('.snippets-panel') === null, 'the fold');
    expect(q('.snippets-card')).not.toBeNull();

    // A window event opens the list again, read afresh; the stash changing reads it once more.
    const searches = () => shell!.calls.filter((call) => call.cmd === 'vantor_search_snippets').length;
    const before = searches();
    await act(async () => {
      window.dispatchEvent(new Event(EXPAND_SNIPPETS));
      await settle();
    });
    await until(() => searches() > before && rows().length === 1, 'the list read again');
    await untilRows(['First kept']);
    const opened = searches();
    await act(async () => {
      window.dispatchEvent(new Event(SNIPPETS_REVISION));
      await settle();
    });
    await until(() => searches() > opened, 'the stash read again');

    // A new snippet: the form, the add, "Added", then the panel folds by itself.
    await press(button('Add snippet'));
    expect(q('.snippets-panel')?.getAttribute('aria-label')).toBe('New snippet');
    await typeInto('Snippet content', 'third body');
    // "Added" and the fold after it each last a set time: the test's clock runs them, so a loaded
    // machine cannot pass them by between two looks.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    act(() => button('Add to stash').click());
    await untilOnFakeClock(() => q('.snippets-primary')?.textContent === 'Added', 'the add');
    await advance(FOLD_AFTER_ADD_MS - 1);
    expect(q('.snippets-primary')?.textContent).toBe('Added');
    await advance(1);
    expect(q('.snippets-panel')?.getAttribute('aria-label')).toBe('Snippets');
    expect(q('.snippets-panel')?.getAttribute('data-closing')).toBe('true');
    await advance(CLOSING_MS);
    vi.useRealTimers();
    expect(q('.snippets-panel')).toBeNull();
    expect(q('.snippets-card')).not.toBeNull();
    expect(shell!.calls.filter((call) => call.cmd === 'vantor_stash_snippet').map((call) => (call.args.input as { content: string }).content)).toEqual(['third body']);

    // The row menu's Edit opens the detail to edit; a press outside folds the panel.
    await press(q('.snippets-card'));
    await until(() => rows().length === 2, 'the list with the new snippet');
    await untilRows(['third body', 'First kept']);
    await act(async () => {
      q('.snippets-row')!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 6 }));
      await settle();
    });
    const edit = Array.from(document.querySelectorAll<HTMLElement>('.chat-menu button, .chat-menu [role="menuitem"]')).find((item) => item.textContent?.trim() === 'Edit');
    expect(edit).toBeTruthy();
    await press(edit!);
    expect(heading()).toBe('Edit snippet');
    await act(async () => {
      document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      await settle();
    });
    await until(() => q('.snippets-panel') === null, 'the fold by a press outside');
  }, 60_000);
});
