import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { App } from '../src/App';
import { LlmProvider } from '../src/llm/LlmProvider';
import { WorkspaceProvider } from '../src/workspace/WorkspaceProvider';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from './support/scriptedShell';
import { testRoot } from './support/testRoot';

let shell: ScriptedShell | null = null;

const page = testRoot({
  before() {
    localStorage.clear();
    document.documentElement.className = 'flexoki theme-preload';
  },
  after() {
    shell?.uninstall();
    shell = null;
  },
});

async function render() {
  await act(async () => {
    page.root.render(
      <LlmProvider>
        <WorkspaceProvider>
          <App />
        </WorkspaceProvider>
      </LlmProvider>,
    );
  });
  await act(() => settle());
}

const text = () => page.container.textContent ?? '';
const button = (label: string) =>
  Array.from(page.container.querySelectorAll('button')).find((b) => b.textContent?.trim() === label) as HTMLButtonElement;

describe('App', () => {
  it('outside the desktop shows the app shell of the browser edition', { timeout: 30000 }, async () => {
    await render();
    await vi.waitFor(() => expect(text()).toContain('Browser Lite Mode'), { timeout: 20000 });
    expect(text()).not.toContain('desktop shell is required');
  });

  it('outside the desktop shows the privacy page at /privacy', { timeout: 30000 }, async () => {
    window.history.pushState(null, '', '/privacy/');
    try {
      await render();
      await vi.waitFor(() => expect(page.container.querySelector('h1')?.textContent).toBe('Privacy and terms'), { timeout: 20000 });
    } finally {
      window.history.pushState(null, '', '/');
    }
  });

  it('shows the get-started stage with the five newest recent workspaces', async () => {
    const recent = [1, 7, 3, 5, 2, 6, 4].map((n) => ({ name: `w${n}`, path: `/srv/w${n}`, openedAt: n }));
    shell = installScriptedShell(desktopCore({ recent }));
    await render();
    expect(text()).toContain('Get started');
    expect(text()).toContain('Open a local folder or return to work you were recently in.');
    expect(text()).toContain('Recent workspaces');
    const names = Array.from(page.container.querySelectorAll('.recent-name')).map((n) => n.textContent);
    expect(names).toEqual(['w7', 'w6', 'w5', 'w4', 'w3']);
    expect(page.container.querySelector('[data-testid=workspace-folder-button]')?.textContent).toBe('Open Workspace');
  });

  it('opens the folder picked in the dialog and shows its name', async () => {
    shell = installScriptedShell(desktopCore({ picked: '/srv/projects/atlas' }));
    await render();
    await act(async () => {
      button('Open Folder').click();
      await settle();
    });
    expect(page.container.querySelector('[data-testid=workspace-folder-button]')?.textContent).toBe('atlasChange');
    expect(text()).not.toContain('Get started');
    const titles = shell.calls.filter((c) => c.cmd === 'vantor_set_window_title').map((c) => c.args.title);
    expect(titles).toEqual(['Quorvex — atlas']);
    expect(shell.calls.find((c) => c.cmd === 'vantor_desk_open_folder')?.args).toEqual({
      request: { folder: '/srv/projects/atlas', deskChatId: '' },
    });
    expect(shell.calls.find((c) => c.cmd === 'vantor_remember_workspace')?.args).toEqual({ path: '/srv/projects/atlas' });
  });

  it('a cancelled dialog leaves the get-started stage', async () => {
    shell = installScriptedShell(desktopCore({ picked: null }));
    await render();
    await act(async () => {
      button('Open Folder').click();
      await settle();
    });
    expect(text()).toContain('Get started');
    expect(shell.calls.some((c) => c.cmd === 'vantor_desk_open_folder')).toBe(false);
  });

  it('restores the folder the core holds for the window', async () => {
    shell = installScriptedShell({ ...desktopCore(), vantor_get_workspace_state: () => ({ active: true, rootPath: '/opt/site/' }) });
    await render();
    await act(() => settle());
    expect(page.container.querySelector('[data-testid=workspace-folder-button]')?.textContent).toBe('siteChange');
  });

  // The core writes `rootPath` alone (the window's state answer and the open-workspace event alike): the folder
  // opens from that key, never from another spelling of it.
  it.each([
    ['the state answer in the core\u2019s key', { active: true, rootPath: '/opt/site/' }, null, true],
    ['the open-workspace event in the core\u2019s key', null, { active: true, rootPath: '/opt/site/', windowLabel: 'main' }, true],
    ['the state answer in a key the core does not write', { active: true, root_path: '/opt/site/' }, null, false],
    ['the open-workspace event in a key the core does not write', null, { active: true, root_path: '/opt/site/', windowLabel: 'main' }, false],
  ])('%s', async (_name, state, event, opens) => {
    shell = installScriptedShell({ ...desktopCore(), vantor_get_workspace_state: () => state ?? { active: false, rootPath: '' } });
    await render();
    await act(() => settle());
    if (event) {
      await act(async () => {
        // An event off the core's record is told outside a production build, and opens nothing.
        const emit = () => shell!.emit('vantor://open-workspace', event, 'main');
        if (opens) emit();
        else expect(emit).toThrow("The core's OpenWorkspaceEvent lacks a key its record requires: the payload lacks rootPath");
        await settle();
      });
    }
    const opened = shell.calls.filter((c) => c.cmd === 'vantor_desk_open_folder').map((c) => (c.args.request as { folder: string }).folder);
    expect(opened).toEqual(opens ? ['/opt/site/'] : []);
  });

  // The core tells every window which one works on a folder now: the window it opened for a peer's
  // job opens the folder, the others keep theirs.
  it.each([
    ['this window', 'workspace-7', true],
    ['another window', 'main', false],
  ])('an open-workspace event broadcast for %s', async (_name, named, opens) => {
    shell = installScriptedShell(desktopCore(), 'workspace-7');
    await render();
    await act(() => settle());
    await act(async () => {
      shell!.emit('vantor://open-workspace', { active: true, rootPath: '/opt/kiosk', windowLabel: named }, null);
      await settle();
    });
    const opened = shell.calls.filter((c) => c.cmd === 'vantor_desk_open_folder').map((c) => (c.args.request as { folder: string }).folder);
    expect(opened).toEqual(opens ? ['/opt/kiosk'] : []);
  });

  it('the help docs menu event opens the help docs; Escape closes them', async () => {
    shell = installScriptedShell(desktopCore());
    await render();
    await act(async () => {
      shell!.emit('vantor://open-help-docs', null, 'workspace-3');
      await settle();
    });
    // The help pages are a chunk of their own, loaded when first opened.
    await vi.waitFor(async () => {
      await act(settle);
      expect(page.container.ownerDocument.querySelector('[role=dialog]')?.getAttribute('aria-label')).toBe('Help docs');
    });
    expect(page.container.textContent).toContain('Free & Local-First');
    await act(async () => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(page.container.querySelector('[role=dialog]')).toBeNull();
  });

  it('the whiteboard event opens the panel with its scenes; the close button closes it', async () => {
    shell = installScriptedShell(desktopCore());
    await render();
    await act(async () => {
      window.dispatchEvent(
        new CustomEvent('vantor:explain-with-whiteboard', {
          detail: { status: 'done', sceneScript: { actions: [{ kind: 'svgContainer', svg: '<svg viewBox="0 0 4 3"></svg>' }, { kind: 'sceneCaption', text: 'Cache' }] } },
        }),
      );
    });
    // The panel's code loads on its first explanation.
    await vi.waitFor(async () => {
      await act(() => settle());
      expect(page.container.querySelector('.whiteboard-panel')).not.toBeNull();
    });
    expect(page.container.querySelector('.whiteboard-panel')?.textContent).toContain('WHITEBOARD');
    expect(page.container.querySelector('.whiteboard-caption')?.textContent).toBe('Cache');
    await act(async () => (page.container.querySelector('[aria-label="Close whiteboard panel"]') as HTMLButtonElement).click());
    expect(page.container.querySelector('.whiteboard-panel')).toBeNull();
  });

  it('shows the root once the first frame is drawn', async () => {
    await render();
    await act(() => new Promise((resolve) => requestAnimationFrame(() => resolve(null))));
    expect(document.documentElement.classList.contains('theme-preload')).toBe(false);
    expect(document.documentElement.classList.contains('flexoki')).toBe(true);
  });
});
