// A long chat's agent edits one file turn after turn: the window's change record keeps every version
// (each edit can be undone in turn and shows its own diff), one copy of each, not the text before and
// the text after of every edit apart.
import { getHeapStatistics, setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { getWorkspaceSnapshot } from '../../../src/workspace/store';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { mountWorkspaceSync } from '../../support/workspaceSyncPage';

setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc') as () => void;

const FS_CHANGE = 'vantor://desktop-fs-change';
const ROOT = '/srv/app';
const EDITS = 80;
/** Each version of the file: about 32 kB, its last line telling the version apart. */
const BODY = Array.from({ length: 800 }, (_, i) => `export const stage${i} = ${i}; // forty chars\n`).join('');

let shell: ScriptedShell | null = null;
const page = testRoot({
  after() {
    shell?.uninstall();
    shell = null;
  },
});

afterEach(() => {
  delete (window as any).__vantorUndoPaths;
});

/** A version's text as a string of its own, as each event's JSON brings it (nothing shared with another copy). */
const version = (n: number) => JSON.parse(JSON.stringify(`${BODY}// version ${n}\n`)) as string;

const heapAfterCollecting = () => {
  collect();
  collect();
  return getHeapStatistics().used_heap_size;
};

const frames = (count: number) =>
  act(async () => {
    for (let i = 0; i < count; i += 1) await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
    await settle();
  });

describe("the agent's edits of one file over a long chat", () => {
  it('keep one copy of each version in the change record', { timeout: 120_000 }, async () => {
    const scripted = installScriptedShell({ ...desktopCore(), vantor_read_file: () => '', vantor_record_workspace_mutation: () => null });
    shell = scripted;
    const actions = await mountWorkspaceSync(page);
    await act(async () => {
      actions.setWorkspaceState({ desktopWorkspace: { active: true, rootPath: ROOT } });
      await settle();
    });
    const edit = (n: number) =>
      act(() => scripted.emit(FS_CHANGE, { rootPath: ROOT, action: 'change', path: 'src/stages.ts', source: 'agent', beforeContent: version(n - 1), content: version(n) }));
    // A first few edits, so what the page sets up once is in the figure taken before the rest.
    for (let n = 1; n <= 4; n += 1) {
      await edit(n);
      await frames(2);
    }
    const before = heapAfterCollecting();
    for (let n = 5; n <= EDITS + 4; n += 1) {
      await edit(n);
      await frames(2);
    }
    const grown = heapAfterCollecting() - before;

    const history = getWorkspaceSnapshot().changeHistory;
    expect(history).toHaveLength(EDITS + 4);
    // Newest first, each edit starting where the one before it ended, the oldest from the original.
    history.forEach((record, index) => {
      const n = EDITS + 4 - index;
      expect(record.afterContent).toBe(version(n));
      expect(record.beforeContent).toBe(version(n - 1));
    });
    expect(getWorkspaceSnapshot().originalContentByPath['/src/stages.ts']).toBe(version(0));
    // One version is about 32 kB: the record grows by one copy an edit (two before, text before and after apart).
    const perEdit = grown / EDITS;
    expect(perEdit).toBeLessThan(version(0).length * 1.5);
  });
});
