// The page's first commit, as main.tsx renders it (outside act, so React schedules it as it does in the
// page): it holds the shell's tool strips and root markers and asks for the frame that shows the page, and
// it sets no state that renders again inside it (such a nested render makes React run every passive effect
// of the first commit before that frame).
import { StrictMode, useEffect, useLayoutEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { App } from '../../../src/App';
import { LlmProvider } from '../../../src/llm/LlmProvider';
import { applyWindowView, DEFAULT_WINDOW_VIEW, getWindowView } from '../../../src/lanes/windowView';
import { getThreadState, resetThreadStoreForTests } from '../../../src/threads/threadStore';
import { WorkspaceBrainProvider } from '../../../src/threads/WorkspaceBrainProvider';
import { WorkspaceProvider } from '../../../src/workspace/WorkspaceProvider';
import { desktopCore, installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';

interface AtCommitEnd {
  passiveEffectsRan: boolean;
  shownByFrame: boolean;
  strips: string[];
  markers: Record<string, string | undefined>;
  dockWidth: string;
  chromeWidth: string;
  /** The desk chat the first render showed. */
  deskChat: string;
}

/** Beside the app as its last child: its layout effect runs last in the first commit, its passive effect with the commit's others. */
function FirstCommitProbe({ frames, seen }: { frames: FrameRequestCallback[]; seen: (state: AtCommitEnd) => void }) {
  let passiveEffectsRan = false;
  const deskChat = getWindowView().deskChatId;
  useEffect(() => {
    passiveEffectsRan = true;
  }, []);
  useLayoutEffect(() => {
    // After the commit's task: what React ran in it, and what the next frame shows.
    queueMicrotask(() => {
      const root = document.documentElement;
      const ranBefore = passiveEffectsRan;
      for (const frame of frames.splice(0)) frame(0);
      seen({
        passiveEffectsRan: ranBefore,
        shownByFrame: !root.classList.contains('theme-preload'),
        strips: Array.from(document.querySelectorAll('.workspace-chrome-host [class$="tool-strip"]')).map((strip) => strip.className),
        markers: { bound: root.dataset.workspaceBound, art: root.dataset.workspaceArt, collapsed: root.dataset.workspaceCollapsed },
        dockWidth: root.style.getPropertyValue('--workspace-dock-width'),
        chromeWidth: root.style.getPropertyValue('--workspace-chrome-width'),
        deskChat,
      });
    });
  }, []);
  return null;
}

let container: HTMLDivElement | null = null;
let root: Root | null = null;
let shell: ScriptedShell | null = null;

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = 'flexoki theme-preload';
  applyWindowView(DEFAULT_WINDOW_VIEW);
  resetThreadStoreForTests();
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
});

afterEach(async () => {
  root?.unmount();
  root = null;
  container?.remove();
  container = null;
  await settle();
  shell?.uninstall();
  shell = null;
  vi.unstubAllGlobals();
  for (const name of ['workspaceBound', 'workspaceArt', 'workspaceCollapsed', 'workspaceSliding', 'workspaceSlideIntent', 'workspaceSplitDragging']) delete document.documentElement.dataset[name];
  document.documentElement.removeAttribute('style');
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
});

describe('the first commit of the page', () => {
  // The browser edition's desk chat is the thread store's active thread from the first render on; the desktop's is
  // the one its core names, none before the core answers.
  it.each([
    ['the browser edition', false, ['chat-tool-strip', 'workspace-tool-strip'], 'active thread'],
    ['the desktop window', true, ['chat-tool-strip', 'workspace-tool-strip'], 'none'],
  ])('%s: drawn from the frame after it, its passive effects left for after that frame', async (_surface, desktop, strips, deskChat) => {
    if (desktop) shell = installScriptedShell(desktopCore());
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) => frames.push(frame));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    container = document.createElement('div');
    document.body.appendChild(container);
    root = createRoot(container);
    const atCommitEnd = new Promise<AtCommitEnd>((seen) => {
      root!.render(
        <StrictMode>
          <LlmProvider>
            <WorkspaceProvider>
              <WorkspaceBrainProvider>
                <App />
                <FirstCommitProbe frames={frames} seen={seen} />
              </WorkspaceBrainProvider>
            </WorkspaceProvider>
          </LlmProvider>
        </StrictMode>,
      );
    });
    const state = await atCommitEnd;
    expect(state).toEqual({
      passiveEffectsRan: false,
      shownByFrame: true,
      strips,
      markers: { bound: 'false', art: 'full', collapsed: 'false' },
      dockWidth: desktop ? '308px' : '400px',
      chromeWidth: '0px',
      deskChat: deskChat === 'none' ? '' : getThreadState().activeThreadId,
    });
    if (!desktop) expect(state.deskChat).not.toBe('');
  });
});
