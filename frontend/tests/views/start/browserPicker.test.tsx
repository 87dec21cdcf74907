import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

// Loaded up front, so the stage's on-demand import resolves from the module cache.
import '../../../src/views/start/BrowserPickerStage';
import { GetStartedStage } from '../../../src/views/start/GetStartedStage';
import { useWorkspaceActions, WorkspaceProvider } from '../../../src/workspace/WorkspaceProvider';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';

let shell: ScriptedShell | null = null;
const page = testRoot({
  after: () => {
    shell?.uninstall();
    shell = null;
  },
});

async function mountStage(openBrowserFolder?: () => Promise<void>) {
  function Capture() {
    const actions = useWorkspaceActions();
    if (openBrowserFolder) actions.openBrowserFolder = openBrowserFolder;
    return null;
  }
  await act(async () =>
    page.root.render(
      <WorkspaceProvider>
        <Capture />
        <GetStartedStage />
      </WorkspaceProvider>,
    ),
  );
  for (let round = 0; round < 50 && !page.container.querySelector('h2'); round += 1) await act(() => settle(1));
}

const heading = () => page.container.querySelector('h2')?.textContent;
const openButton = () => Array.from(page.container.querySelectorAll('button')).find((b) => b.textContent === 'Open Folder')!;

describe('the workspace picker outside the desktop', () => {
  it('offers opening a folder in the browser', async () => {
    const open = vi.fn(() => Promise.resolve());
    await mountStage(open);
    expect(heading()).toBe('Browser Lite Mode');
    expect(page.container.textContent).toContain('Open a folder in the browser.');
    expect(page.container.textContent).toContain('Work stays sandboxed until you apply changes.');
    await act(async () => openButton().click());
    expect(open).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['This browser does not support local directory access.', 'This browser does not support local directory access.'],
    ['Workspace selection cancelled.', null],
  ])('a failed open saying %j shows %j', async (message, shown) => {
    await mountStage(() => Promise.reject(new Error(message)));
    await act(async () => openButton().click());
    expect(page.container.querySelector('[role=alert]')?.textContent ?? null).toBe(shown);
  });
});

describe('the workspace picker in the desktop', () => {
  it('stays the get-started stage', async () => {
    shell = installScriptedShell({ vantor_list_recent_workspaces: () => [], vantor_get_workspace_state: () => ({ active: false, rootPath: '' }) });
    await mountStage();
    await act(() => settle());
    expect(heading()).toBe('Get started');
    expect(page.container.textContent).not.toContain('Browser Lite Mode');
  });
});
