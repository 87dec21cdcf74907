// The chat's buttons in the header chrome's tool strip: the new-chat zone
// (while it is not in the bar), the theme cycle button and the history
// button (while the files are tucked away or in split view).
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';

import { isDesktopShell } from '../../core/bridge';
import { useWindowView } from '../../lanes/windowView';
import { useOptionalSideChatRooms } from '../../chat/sideChatRooms';
import { useShell } from '../common/ShellContext';
import { themeButtonTexts, themeMeta } from '../../theme/themes';
import { useThemeId } from '../../workspace/store';
import { useWorkspaceActions } from '../../workspace/WorkspaceProvider';
import { toggleHistoryDrawer, useHistoryDrawerOpen } from './history/historyDrawer';
import { canFork } from './sideChats/SideChatDock';
import { McpToolButton } from '../mcp/McpChromeTools';
import { observeSizeFromFirstFrame, observeSizeNextFrame } from '../common/observeSize';

export function NewChatZone() {
  const rooms = useOptionalSideChatRooms();
  const view = useWindowView();
  const [hover, setHover] = useState(false);
  const forkable = hover && view.layout === 'classic' && canFork(view.deskChatId);
  return (
    <div className="new-chat-zone" onMouseEnter={() => setHover(true)} onMouseLeave={() => setHover(false)} onFocus={() => setHover(true)} onBlur={() => setHover(false)}>
      <button type="button" className="chrome-button new-chat-button" onClick={() => void rooms?.openMainChat()}>
        New Chat
      </button>
      {forkable && (
        <button type="button" className="chrome-button" onClick={() => void rooms?.openSideChat('fork', view.deskChatId)}>
          Fork this chat
        </button>
      )}
    </div>
  );
}

function PaletteIcon({ themeId }: { themeId: string }) {
  const ref = useRef<SVGSVGElement | null>(null);
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const reduce = typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    if (reduce || typeof ref.current?.animate !== 'function') return;
    ref.current.animate(
      [
        { opacity: 0.35, transform: 'scale(0.55) rotate(-24deg)' },
        { opacity: 1, transform: 'scale(1.18) rotate(6deg)', offset: 0.6 },
        { opacity: 1, transform: 'scale(1) rotate(0deg)' },
      ],
      { duration: 380 },
    );
  }, [themeId]);
  return (
    <svg key={themeId} ref={ref} width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path
        d="M8 1.5a6.5 6.5 0 1 0 0 13c.8 0 1.2-.6 1.2-1.2 0-.3-.1-.6-.3-.8-.2-.2-.3-.5-.3-.8 0-.7.5-1.2 1.2-1.2h1.4a3.3 3.3 0 0 0 3.3-3.3C14.5 4.1 11.6 1.5 8 1.5Z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.3"
      />
      <circle cx="4.8" cy="7.2" r="1" fill="currentColor" />
      <circle cx="7" cy="4.6" r="1" fill="currentColor" />
      <circle cx="10.2" cy="5" r="1" fill="currentColor" />
    </svg>
  );
}

export function ThemeCycleButton() {
  const { toggleTheme } = useWorkspaceActions();
  const themeId = useThemeId();
  const meta = themeMeta(themeId);
  const texts = themeButtonTexts(meta.label);
  return (
    <button type="button" className="chrome-icon-button theme-cycle-button" data-testid="theme-cycle" title={texts.title} aria-label={texts.ariaLabel} onClick={toggleTheme}>
      <PaletteIcon themeId={meta.id} />
    </button>
  );
}

/** The desktop window reads its first width in the commit: read in WebKit's first size notifications, its start view was drawn no sooner. */
function watchFromCommit(element: HTMLElement, publish: () => void): () => void {
  publish();
  return observeSizeNextFrame([element], publish);
}

/**
 * Publishes the tool strip's width as `--workspace-chrome-width`, so the header's other controls stay clear of it.
 * The browser edition reads its first width in the first frame's size notifications, after that frame's layout and
 * before its paint: read in the commit, it forces the document's first style and layout inside the first render's task.
 */
function usePublishedWidth(strip: RefObject<HTMLElement>, host: HTMLElement | null): void {
  useLayoutEffect(() => {
    const element = strip.current;
    if (!element) return undefined;
    const root = document.documentElement;
    const publish = () => root.style.setProperty('--workspace-chrome-width', `${Math.round(element.getBoundingClientRect().width)}px`);
    const stopWatching = isDesktopShell() ? watchFromCommit(element, publish) : observeSizeFromFirstFrame([element], publish);
    return () => {
      stopWatching();
      root.style.removeProperty('--workspace-chrome-width');
    };
  }, [strip, host]);
}

export function ChatToolStrip() {
  const { chrome } = useShell();
  const view = useWindowView();
  const drawerOpen = useHistoryDrawerOpen();
  // A ref, not state: the strip is in the shell's first commit, which then sets no state to render again.
  const strip = useRef<HTMLDivElement | null>(null);
  usePublishedWidth(strip, chrome.toolHost);
  if (!chrome.toolHost) return null;
  const split = view.layout === 'columns';
  const tucked = chrome.collapsed || (chrome.sliding && chrome.slideIntent === 'out');
  return createPortal(
    <div ref={strip} className="chat-tool-strip" data-fading={chrome.sliding ? 'true' : 'false'}>
      {/* A new chat opens through the core's desk; the browser edition starts one from the history. */}
      {(tucked || split) && isDesktopShell() && <NewChatZone />}
      <ThemeCycleButton />
      {/* Mount point of the MCP servers button. */}
      <McpToolButton />
      {(chrome.collapsed || split) && (
        <button type="button" className="chrome-icon-button" title={drawerOpen ? 'Close history' : 'Chat history'} aria-label={drawerOpen ? 'Close history' : 'Chat history'} onClick={toggleHistoryDrawer}>
          ☰
        </button>
      )}
    </div>,
    chrome.toolHost,
  );
}
