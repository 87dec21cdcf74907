// The browser edition's start view as its shell's first commit draws it on a page with nothing stored that
// shapes it: the page's first module draws it at once, and the shell, loaded after that first paint, takes
// the page over with the same frames (./startViewTakeOver.tsx). tests/startView.test.tsx keeps the markup
// equal to the shell's first commit.
import { BROWSER_DOCK_WIDTH, dockedChatShare } from './views/shell/dock';
import { isDesktopShell } from './core/shellObject';
import { isPhoneDevice, pickSurface } from './views/shell/surfaces';

/**
 * The shell's first commit inside the page's root, but for its inline styles: the page's policy lets no style
 * attribute be read from markup, so they are set through the elements' style objects, as React sets them.
 */
export const START_VIEW_MARKUP =
  '<div class="app-shell" data-testid="app-shell"><div class="workspace-chrome-host"><div class="workspace-chrome-tools"><div class="chat-tool-strip" data-fading="false"><button type="button" class="chrome-icon-button theme-cycle-button" data-testid="theme-cycle" title="Cycle themes (Flexoki)" aria-label="Cycle themes, currently Flexoki"><svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" focusable="false"><path d="M8 1.5a6.5 6.5 0 1 0 0 13c.8 0 1.2-.6 1.2-1.2 0-.3-.1-.6-.3-.8-.2-.2-.3-.5-.3-.8 0-.7.5-1.2 1.2-1.2h1.4a3.3 3.3 0 0 0 3.3-3.3C14.5 4.1 11.6 1.5 8 1.5Z" fill="none" stroke="currentColor" stroke-width="1.3"></path><circle cx="4.8" cy="7.2" r="1" fill="currentColor"></circle><circle cx="7" cy="4.6" r="1" fill="currentColor"></circle><circle cx="10.2" cy="5" r="1" fill="currentColor"></circle></svg></button><button type="button" class="chrome-button mcp-button" title="MCP servers" aria-label="MCP servers" data-active="false">MCP</button></div><div class="workspace-tool-strip" data-fading="false"></div></div></div><div class="app-main"><section class="chat-surface" aria-label="Chat"><header class="primary-header" data-drag-region="true"><div class="brand"><button type="button" class="brand-button" data-drag-region="false" aria-haspopup="menu" aria-expanded="false"><svg width="18" height="18" viewBox="0 0 64 64" aria-hidden="true" focusable="false"><defs><radialGradient id="quorvex-mark-light" cx="38%" cy="32%" r="70%"><stop offset="0" stop-color="#60ce74"></stop><stop offset="0.55" stop-color="#1f4a2a"></stop><stop offset="1" stop-color="#0b0b0a"></stop></radialGradient></defs><circle cx="32" cy="32" r="30" fill="url(#quorvex-mark-light)" stroke="#2a2a27" stroke-width="2"></circle></svg><span class="brand-word">Quorvex</span></button></div></header><div class="chat-body" data-region="chat-body" data-layout="classic"></div></section><div class="panel-divider" role="separator" aria-orientation="vertical" title="Resize panels"></div><aside class="workspace-surface" data-collapsed="false" aria-label="Workspace"><header class="workspace-chrome" data-drag-region="true"><div class="workspace-chrome-line"><button type="button" class="workspace-folder-button" data-testid="workspace-folder-button"><span class="workspace-folder-name">Open Workspace</span></button></div><div class="workspace-chrome-line workspace-chrome-status"><button type="button" class="chrome-button">Hide files</button></div></header><div class="files-body" data-region="files-body"><div class="files-main"><div class="files-tree-host"><section class="get-started" aria-labelledby="browser-picker-heading" data-testid="browser-picker"><svg class="get-started-mark" width="44" height="44" viewBox="0 0 64 64" aria-hidden="true" focusable="false"><defs><radialGradient id="quorvex-mark-light" cx="38%" cy="32%" r="70%"><stop offset="0" stop-color="#60ce74"></stop><stop offset="0.55" stop-color="#1f4a2a"></stop><stop offset="1" stop-color="#0b0b0a"></stop></radialGradient></defs><circle cx="32" cy="32" r="30" fill="url(#quorvex-mark-light)" stroke="#2a2a27" stroke-width="2"></circle></svg><h2 id="browser-picker-heading">Browser Lite Mode</h2><p class="get-started-lede">Open a folder in the browser.<br>Work stays sandboxed until you apply changes.</p><button type="button" class="button button-primary">Open Folder</button></section></div></div><footer class="workspace-footer" data-testid="workspace-footer"><span class="workspace-footer-mode">NO WORKSPACE ACTIVE</span><span class="workspace-footer-sync" data-tone="idle"><span class="workspace-footer-dot" aria-hidden="true"></span>idle</span><span class="workspace-footer-actions"></span></footer></div></aside></div></div><div class="browser-runtime-slot"></div>';

/** The root element's markers the shell's first commit writes beside it. */
export const START_VIEW_ROOT_MARKERS: Readonly<Record<string, string>> = {
  workspaceBound: 'false',
  workspaceArt: 'full',
  workspaceCollapsed: 'false',
  workspaceSliding: 'false',
  workspaceSlideIntent: 'none',
  workspaceSplitDragging: 'false',
};

/** What the shell's first render reads from the page's storage: any of these stored, and the shell draws the start itself. */
export const START_VIEW_STORED_KEYS = [
  'vantor-theme',
  'vantor-chat-text-scale',
  'vantor-chat-body-font',
  'vantor:ai-file-policy:v1',
  'vantor:chat-model-preference',
  'vantor:llm-settings',
  'vantor.workspaceColumnCollapsed',
  'vantor.sideChatPip.v2',
] as const;
/** The tab's own model settings, in the tab's session storage. */
export const START_VIEW_TAB_KEY_PREFIX = 'vantor:llm-tab-settings:';

export interface StartViewPage {
  pathname: string;
  search: string;
  desktop: boolean;
  phone: boolean;
  local: Pick<Storage, 'getItem'> | null;
  session: Pick<Storage, 'length' | 'key'> | null;
}

/** True when the start view drawn here is the one the shell's first commit would draw on this page. */
export function drawsStartView(page: StartViewPage): boolean {
  if (pickSurface(page) !== 'browser') return false;
  if (!page.local || !page.session) return false;
  if (START_VIEW_STORED_KEYS.some((key) => page.local!.getItem(key) !== null)) return false;
  for (let index = 0; index < page.session.length; index += 1) if (page.session.key(index)?.startsWith(START_VIEW_TAB_KEY_PREFIX)) return false;
  return true;
}

function storageOrNull(read: () => Storage): Storage | null {
  try {
    return read();
  } catch {
    return null;
  }
}

/** This page, as the shell's surface picker and first render see it. */
export function thisPage(): StartViewPage {
  return {
    pathname: window.location.pathname,
    search: window.location.search,
    desktop: isDesktopShell(),
    phone: isPhoneDevice(
      window.innerWidth,
      navigator.userAgent,
      typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse) and (hover: none)').matches,
    ),
    local: storageOrNull(() => window.localStorage),
    session: storageOrNull(() => window.sessionStorage),
  };
}

/** A path of child positions from the page's root down to an element in it. */
export type ElementPath = number[];

export function pathOf(root: Element, element: Element | null): ElementPath | null {
  const path: number[] = [];
  for (let at = element; at && at !== root; at = at.parentElement) {
    const parent: Element | null = at.parentElement;
    if (!parent) return null;
    path.unshift(Array.prototype.indexOf.call(parent.children, at));
  }
  return element && root.contains(element) ? path : null;
}

export function elementAt(root: Element, path: ElementPath): Element | null {
  let at: Element | null = root;
  for (const index of path) at = at?.children[index] ?? null;
  return at;
}

/** The start view drawn before the shell: the clicks made on it and the element last focused in it, for the shell to carry over. */
export interface DrawnStartView {
  root: HTMLElement;
  clicks: ElementPath[];
  focused(): Element | null;
  stop(): void;
}

/**
 * Draws the start view into the page's root with the markers and sizes the shell's first commit writes, and
 * shows the page from the next frame as the shell does. The chat tool strip's width is published in the
 * first frame's size notifications, as the browser edition's shell publishes it.
 */
export function drawStartView(root: HTMLElement, page: Document = document): DrawnStartView {
  const html = page.documentElement;
  root.innerHTML = START_VIEW_MARKUP;
  const chat = root.querySelector<HTMLElement>('.chat-surface');
  if (chat) chat.style.width = `${dockedChatShare(window.innerWidth, BROWSER_DOCK_WIDTH, 64)}%`;
  const surface = root.querySelector<HTMLElement>('.workspace-surface');
  if (surface) surface.style.minWidth = `${BROWSER_DOCK_WIDTH}px`;
  for (const [name, value] of Object.entries(START_VIEW_ROOT_MARKERS)) html.dataset[name] = value;
  html.style.setProperty('--workspace-dock-width', `${BROWSER_DOCK_WIDTH}px`);
  const strip = root.querySelector('.chat-tool-strip');
  const publish = () => {
    if (strip) html.style.setProperty('--workspace-chrome-width', `${Math.round(strip.getBoundingClientRect().width)}px`);
  };
  let observer: ResizeObserver | null = null;
  if (typeof ResizeObserver === 'function' && strip) {
    observer = new ResizeObserver(() => {
      observer?.disconnect();
      observer = null;
      publish();
    });
    observer.observe(strip);
  } else publish();
  const reveal = () => html.classList.remove('theme-preload');
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(reveal);
  else reveal();
  const clicks: ElementPath[] = [];
  const heard = (event: Event) => {
    const path = pathOf(root, event.target instanceof Element ? event.target : null);
    if (path) clicks.push(path);
  };
  // The element that had focus: kept when it leaves the page with the drawn view (the shell's commit takes
  // it out), forgotten when focus moves elsewhere.
  let focused: Element | null = null;
  const focusIn = (event: Event) => {
    focused = event.target instanceof Element ? event.target : null;
  };
  const focusOut = () => {
    const left = focused;
    queueMicrotask(() => {
      if (left === focused && left?.isConnected && page.activeElement !== left) focused = null;
    });
  };
  root.addEventListener('click', heard, true);
  root.addEventListener('focusin', focusIn);
  root.addEventListener('focusout', focusOut);
  return {
    root,
    clicks,
    focused: () => focused,
    stop() {
      root.removeEventListener('click', heard, true);
      root.removeEventListener('focusin', focusIn);
      root.removeEventListener('focusout', focusOut);
      observer?.disconnect();
      observer = null;
    },
  };
}

let drawn: DrawnStartView | null = null;

/** Draws the start view when this page is one the drawing matches; the shell asks for it as it takes over. */
export function drawStartViewIfItMatches(): void {
  const root = document.getElementById('root');
  if (root && drawsStartView(thisPage())) drawn = drawStartView(root);
}

/** The start view drawn before the shell, handed over once (it listens until the shell's commit stops it): null when none was drawn or it was taken. */
export function takeDrawnStartView(): DrawnStartView | null {
  const taken = drawn;
  drawn = null;
  return taken;
}
