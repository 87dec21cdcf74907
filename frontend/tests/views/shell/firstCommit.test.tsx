// The page's first commit, as main.tsx renders it (outside act, so React schedules it as it does in the
// page): it holds the shell's tool strips and root markers and asks for the frame that shows the page, and
// it sets no state that renders again inside it (such a nested render makes React run every passive effect
// of the first commit before that frame); the browser edition's reads no box from the page where the engine
// has a ResizeObserver (a read there forces the document's first style and layout inside the commit's task).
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

// A fresh page's first commit comes before any part it loads on demand has arrived. In one file the
// side chats' part, asked for by an earlier test, could arrive before a later test's first commit, which
// would then hold the dock and read its boxes: here it never arrives.
vi.mock('../../../src/views/chat/sideChats/FloatingSideChat', () => new Promise(() => {}));

interface AtCommitEnd {
  passiveEffectsRan: boolean;
  shownByFrame: boolean;
  strips: string[];
  /** Boxes read from the page inside the first commit's task (each forces a style and layout there). */
  boxesRead: number;
  markers: Record<string, string | undefined>;
  dockWidth: string;
  chromeWidth: string;
  /** The desk chat the first render showed. */
  deskChat: string;
}

/** Beside the app as its last child: its layout effect runs last in the first commit, its passive effect with the commit's others. */
function FirstCommitProbe({ frames, seen, boxesRead }: { frames: FrameRequestCallback[]; seen: (state: AtCommitEnd) => void; boxesRead: () => number }) {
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
      const reads = boxesRead();
      for (const frame of frames.splice(0)) frame(0);
      seen({
        passiveEffectsRan: ranBefore,
        shownByFrame: !root.classList.contains('theme-preload'),
        boxesRead: reads,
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
  vi.restoreAllMocks();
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

/** Renders the page's root as main.tsx does, the probe beside the app; counts the boxes read from the page until the commit's end. */
async function renderFirstCommit(frames: FrameRequestCallback[], box?: (element: Element) => DOMRect): Promise<AtCommitEnd> {
  const reads = vi.spyOn(Element.prototype, 'getBoundingClientRect');
  if (box) reads.mockImplementation(function (this: Element) {
    return box(this);
  });
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  return new Promise<AtCommitEnd>((seen) => {
    root!.render(
      <StrictMode>
        <LlmProvider>
          <WorkspaceProvider>
            <WorkspaceBrainProvider>
              <App />
              <FirstCommitProbe frames={frames} seen={seen} boxesRead={() => reads.mock.calls.length} />
            </WorkspaceBrainProvider>
          </WorkspaceProvider>
        </LlmProvider>
      </StrictMode>,
    );
  });
}

/** The engine's size notifications, delivered when the test says a frame's layout is done. */
class FrameResizeObserver {
  static live: FrameResizeObserver[] = [];
  private readonly watched: Element[] = [];
  constructor(private readonly notify: ResizeObserverCallback) {
    FrameResizeObserver.live.push(this);
  }
  observe(element: Element) {
    this.watched.push(element);
  }
  unobserve() {}
  disconnect() {
    FrameResizeObserver.live = FrameResizeObserver.live.filter((observer) => observer !== this);
  }
  static afterLayout() {
    for (const observer of [...FrameResizeObserver.live]) if (observer.watched.length) observer.notify([], observer as unknown as ResizeObserver);
  }
}

describe('the first commit of the page', () => {
  // Where ResizeObserver is there (every engine the page runs in), the browser edition's first commit reads no box:
  // the chat tool strip's width is read in the first frame's size notifications, after that frame's layout and
  // before its paint. The desktop window reads it in the commit.
  it.each([
    ['the browser edition', false, { boxesRead: 0, atCommitEnd: '' }],
    ['the desktop window', true, { boxesRead: 1, atCommitEnd: '87px' }],
  ])('%s: the boxes read in its task, and the tool strip\'s width by the first frame\'s size notifications', async (_surface, desktop, expected) => {
    if (desktop) shell = installScriptedShell(desktopCore());
    const frames: FrameRequestCallback[] = [];
    FrameResizeObserver.live = [];
    vi.stubGlobal('ResizeObserver', FrameResizeObserver);
    vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) => frames.push(frame));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    const state = await renderFirstCommit(frames, (element) => ({ width: element.classList.contains('chat-tool-strip') ? 86.6 : 0 }) as DOMRect);
    expect({ boxesRead: state.boxesRead, atCommitEnd: state.chromeWidth }).toEqual(expected);
    expect(state.shownByFrame).toBe(true);
    FrameResizeObserver.afterLayout();
    expect(document.documentElement.style.getPropertyValue('--workspace-chrome-width')).toBe('87px');
  });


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
    const state = await renderFirstCommit(frames);
    expect(state).toEqual({
      passiveEffectsRan: false,
      shownByFrame: true,
      boxesRead: 1,
      strips,
      markers: { bound: 'false', art: 'full', collapsed: 'false' },
      dockWidth: desktop ? '308px' : '400px',
      chromeWidth: '0px',
      deskChat: deskChat === 'none' ? '' : getThreadState().activeThreadId,
    });
    if (!desktop) expect(state.deskChat).not.toBe('');
  });
});
