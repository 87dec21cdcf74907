// What the window's first layout holds: the first commit's first layout read (the side chats' dock
// measuring itself) already sees the shell's root markers and both tool strips, so that nothing the
// start shows is added or restyled between that layout and the first frame.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { App } from '../../../src/App';
import { LlmProvider } from '../../../src/llm/LlmProvider';
import { WorkspaceProvider } from '../../../src/workspace/WorkspaceProvider';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';

const MARKERS = ['workspaceBound', 'workspaceArt', 'workspaceCollapsed', 'workspaceSliding', 'workspaceSlideIntent', 'workspaceSplitDragging'];

function clearRoot() {
  const root = document.documentElement;
  for (const name of MARKERS) delete root.dataset[name];
  root.style.removeProperty('--workspace-dock-width');
}

let shell: ScriptedShell | null = null;
const page = testRoot({
  before() {
    localStorage.clear();
    document.documentElement.className = 'flexoki theme-preload';
    clearRoot();
  },
  after() {
    shell?.uninstall();
    shell = null;
    clearRoot();
  },
});

interface FirstRead {
  markers: Record<string, string | undefined>;
  dockWidth: string;
  strips: string[];
}

let first: FirstRead | null = null;

beforeEach(() => {
  first = null;
  const original = Element.prototype.getBoundingClientRect;
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    if (!first && this.isConnected) {
      const root = document.documentElement;
      first = {
        markers: Object.fromEntries(MARKERS.map((name) => [name, root.dataset[name]])),
        dockWidth: root.style.getPropertyValue('--workspace-dock-width'),
        strips: Array.from(document.querySelectorAll('.workspace-chrome-host > *')).map((element) => element.className),
      };
    }
    return original.call(this);
  });
});

afterEach(() => vi.restoreAllMocks());

async function start() {
  shell = installScriptedShell(desktopCore());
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

describe("the window's first layout", () => {
  it.each([
    ['the root markers', (read: FirstRead) => expect(read.markers).toEqual({ workspaceBound: 'false', workspaceArt: 'full', workspaceCollapsed: 'false', workspaceSliding: 'false', workspaceSlideIntent: 'none', workspaceSplitDragging: 'false' })],
    ["the dock's width on the root", (read: FirstRead) => expect(read.dockWidth).toMatch(/^\d+px$/)],
    ['the chat tool strip, then the workspace tool strip, in their host', (read: FirstRead) => expect(read.strips).toEqual(['chat-tool-strip', 'workspace-tool-strip'])],
  ])('holds %s', async (_name, check) => {
    await start();
    expect(first).not.toBeNull();
    check(first!);
    // The start still shows both strips' buttons once the start's answers are in.
    expect(document.querySelector('.chat-tool-strip [data-testid=theme-cycle]')).not.toBeNull();
    expect(document.querySelectorAll('.workspace-chrome-host > *')).toHaveLength(2);
  });
});
