import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { TreeHeader, type TreeHeaderProps } from '../../../src/views/files/tree/TreeHeader';
import { WorkspaceFooter } from '../../../src/views/files/WorkspaceFooter';
import { hasUncommittedChanges, workspaceFooterModel, type WorkspaceSyncInput } from '../../../src/views/files/workspaceSync';
import { useWorkspaceActions, WorkspaceProvider } from '../../../src/workspace/WorkspaceProvider';
import type { WorkspaceActions } from '../../../src/workspace/actions';
import type { ChangeMeta, WorkspacePatch } from '../../../src/workspace/types';
import { testRoot } from '../../support/testRoot';

const page = testRoot();

const base: WorkspaceSyncInput = { browserFolder: false, tunnel: false, hasChanges: false, syncStatus: 'ready', yolo: false };
const browser = { ...base, browserFolder: true };
const tunnel = { ...base, tunnel: true };

describe('the footer line', () => {
  it.each<[string, WorkspaceSyncInput, [string, string, string, boolean, boolean] | null]>([
    ['no workspace, nothing to tell', base, null],
    ['no workspace while opening', { ...base, syncStatus: 'indexing' }, ['NO WORKSPACE ACTIVE', 'indexing', 'busy', false, false]],
    ['no workspace, idle', { ...base, syncStatus: 'idle' }, ['NO WORKSPACE ACTIVE', 'idle', 'idle', false, false]],
    ['browser folder without changes', browser, ['BROWSER MODE : SAFE', 'committed', 'clean', false, false]],
    ['browser folder with changes', { ...browser, hasChanges: true }, ['BROWSER MODE : SAFE', 'uncommitted', 'pending', true, false]],
    ['browser folder committing', { ...browser, hasChanges: true, syncStatus: 'committing' }, ['BROWSER MODE : SAFE', 'committing', 'busy', true, false]],
    ['browser folder in YOLO with changes', { ...browser, hasChanges: true, yolo: true }, ['BROWSER MODE : YOLO', 'live changes', 'pending', false, false]],
    ['browser folder in YOLO', { ...browser, yolo: true }, ['BROWSER MODE : YOLO', 'live', 'clean', false, false]],
    ['tunnel without changes', tunnel, null],
    ['tunnel with changes', { ...tunnel, hasChanges: true }, ['LOCAL CONNECTED', 'live changes', 'pending', false, true]],
    ['tunnel connecting', { ...tunnel, syncStatus: 'connecting' }, ['LOCAL CONNECTED', 'connecting', 'busy', false, false]],
  ])('%s', (_, input, expected) => {
    const model = workspaceFooterModel(input);
    expect(model && [model.mode, model.sync, model.tone, model.canCommit, model.canMarkReviewed]).toEqual(expected);
  });

  it.each<[WorkspaceSyncInput, boolean]>([
    [{ ...browser, hasChanges: true }, true],
    [{ ...browser, hasChanges: true, yolo: true }, false],
    [browser, false],
    [{ ...tunnel, hasChanges: true }, false],
  ])('offers the commit to disk for %j: %s', (input, offered) => {
    expect(hasUncommittedChanges(input)).toBe(offered);
  });
});

const change: ChangeMeta = { status: 'modified', lastModifiedBy: 'bot', lastModifiedAt: '2026-01-01T00:00:00Z', rollbackable: true };

function mountFooter(patch: WorkspacePatch, yolo = false): WorkspaceActions {
  let actions: WorkspaceActions | null = null;
  function Capture() {
    actions = useWorkspaceActions();
    return null;
  }
  act(() =>
    page.root.render(
      <WorkspaceProvider>
        <Capture />
        <WorkspaceFooter yolo={yolo} />
      </WorkspaceProvider>,
    ),
  );
  act(() => actions!.setWorkspaceState(patch));
  return actions!;
}

const button = (name: string) => Array.from(page.container.querySelectorAll('button')).find((b) => b.textContent === name) ?? null;

describe('the footer over the store', () => {
  afterEach(() => vi.restoreAllMocks());

  it('commits a browser folder\'s changes and shows why a commit failed', async () => {
    // A handle in the store without the folder's session behind it: the commit refuses.
    const actions = mountFooter({ localRootHandle: {}, syncStatus: 'ready', projectName: 'app', changeMetaByPath: { '/a.ts': change } });
    expect(page.container.textContent).toContain('BROWSER MODE : SAFE');
    const commit = button('Commit')!;
    expect(commit.title).toBe('Write browser workspace changes to local disk');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await act(async () => commit.click());
    expect(page.container.querySelector('[role=alert]')?.textContent).toBe('Open a workspace before committing.');
    act(() => actions.setWorkspaceState({ syncStatus: 'committing' }));
    expect(button('Commit')!.disabled).toBe(true);
  });

  it('marks a tunnel\'s changes reviewed only once the user confirms', () => {
    mountFooter({ linkStatus: 'connected', syncStatus: 'ready', projectName: 'app', changeMetaByPath: { '/a.ts': change } });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    act(() => button('Mark reviewed')!.click());
    expect(confirm).toHaveBeenLastCalledWith('Mark changes as reviewed? Files stay on disk.');
    expect(page.container.textContent).toContain('live changes');
    act(() => button('Mark reviewed')!.click());
    expect(page.container.querySelector('[data-testid=workspace-footer]')).toBeNull();
  });
});

describe('the tree header\'s commit to disk', () => {
  const props: TreeHeaderProps = {
    showIgnored: false,
    onToggleIgnored: () => {},
    changedCount: 1,
    totals: { added: 1, removed: 0 },
    changesOpen: false,
    onToggleChanges: () => {},
    onMouseDown: () => {},
  };

  it.each([
    ['not offered', null, null],
    ['offered', { committing: false, error: null, onCommit: () => {} }, false],
    ['offered while committing', { committing: true, error: null, onCommit: () => {} }, true],
  ])('%s', (_, commitToDisk, disabled) => {
    act(() => page.root.render(<TreeHeader {...props} commitToDisk={commitToDisk} />));
    const commit = button('Commit to Disk');
    expect(commit && commit.disabled).toBe(disabled);
    if (commit) expect(commit.title).toBe('Commit browser workspace changes to disk');
  });
});
