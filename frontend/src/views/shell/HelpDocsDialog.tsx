// The help docs: a modal with the section navigation on the left and the
// chosen section (or the feedback pane) on the right.
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { openExternalUrl } from '../../workspace/tools/osActions';
import { FeedbackForm } from './feedback/FeedbackForm';
import { BrandMark } from '../common/BrandMark';

const PRIVACY_PAGE = 'https://quorvex.dev/privacy/';

interface Section {
  id: string;
  title: string;
  children?: { id: string; title: string }[];
}

export const HELP_SECTIONS: Section[] = [
  {
    id: 'local-first-focus',
    title: 'Free & Local-First',
    children: [
      { id: 'desktop-app', title: 'Desktop App' },
      { id: 'local-tunnel-mode', title: 'Local Tunnel Mode' },
      { id: 'browser-mode', title: 'Browser Only mode' },
    ],
  },
  { id: 'model-providers', title: 'Model Provider & Keys' },
  { id: 'thread-context-size', title: 'Thread Context Size Slider' },
];

export const FEEDBACK_SECTION = 'feedback';

/** The section a request names: a top-level section, the one holding a child anchor, or the first. */
export function sectionFor(requested: string): { section: string; anchor: string | null } {
  for (const section of HELP_SECTIONS) {
    if (section.id === requested) return { section: section.id, anchor: null };
    if (section.children?.some((child) => child.id === requested)) return { section: section.id, anchor: requested };
  }
  if (requested === FEEDBACK_SECTION) return { section: FEEDBACK_SECTION, anchor: null };
  return { section: HELP_SECTIONS[0].id, anchor: null };
}

const SECTION_TEXT: Record<string, ReactNode> = {
  'local-first-focus': (
    <>
      <p>
        Quorvex is a free, local-first workspace for working with AI coding agents on your own folders. Your code stays on
        your computer; only what a chat turn needs goes to the model provider you choose.
      </p>
      <h3 id="desktop-app">Desktop App</h3>
      <p>
        The desktop app works on real folders, with file system and terminal access in its own window. Ctrl+N starts a new
        chat, Ctrl+Shift+N opens a side chat and Ctrl+O opens a folder. In Safe mode every edit waits for your approval; in
        YOLO mode the agent applies edits by itself. Remote Control lets you follow and steer a session from your phone.
      </p>
      <h3 id="local-tunnel-mode">Local Tunnel Mode</h3>
      <p>
        The browser edition can reach a folder on this computer through a local tunnel to the desktop app: choose it when you
        want the browser's convenience with the desktop's file and terminal access.
      </p>
      <h3 id="browser-mode">Browser Only mode</h3>
      <p>
        Browser Only mode keeps a folder inside the browser itself, without a desktop app: choose it for quick work where no
        terminal is needed.
      </p>
    </>
  ),
  'model-providers': (
    <p>
      Use OpenRouter with your key, or a direct OpenAI-compatible endpoint (a hosted service or a model server on this
      computer). Pick the active model and your favourites in the model input bar below the composer.
    </p>
  ),
  'thread-context-size': (
    <p>
      The slider sets the largest number of input tokens sent into a single model turn. When a thread needs more room, the
      oldest completed turns are left out first.
    </p>
  ),
};

export interface HelpDocsDialogProps {
  section: string;
  presentation: 'help' | 'welcome';
  onClose: (explicit: boolean) => void;
}

export function HelpDocsDialog({ section: requested, presentation, onClose }: HelpDocsDialogProps) {
  const start = sectionFor(requested);
  const [section, setSection] = useState(start.section);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const pressedOnBackdrop = useRef(false);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose(true);
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);

  useEffect(() => {
    if (start.anchor) document.getElementById(start.anchor)?.scrollIntoView?.({ behavior: 'smooth' });
  }, [start.anchor]);

  const choose = (id: string, anchor?: string) => {
    setSection(id);
    requestAnimationFrame(() => {
      if (anchor) document.getElementById(anchor)?.scrollIntoView?.({ behavior: 'smooth' });
      else contentRef.current?.scrollTo?.({ top: 0 });
    });
  };

  const current = HELP_SECTIONS.find((entry) => entry.id === section);
  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(event) => (pressedOnBackdrop.current = event.target === event.currentTarget)}
      onMouseUp={(event) => {
        if (pressedOnBackdrop.current && event.target === event.currentTarget) onClose(false);
        pressedOnBackdrop.current = false;
      }}
    >
      <div className="help-docs" role="dialog" aria-modal="true" aria-label="Help docs">
        <nav className="help-docs-nav">
          <div className="help-docs-brand">
            <BrandMark size={18} />
            <span>{presentation === 'welcome' ? 'WELCOME' : 'HELP'}</span>
          </div>
          {HELP_SECTIONS.map((entry) => (
            <div key={entry.id}>
              <button type="button" className="help-docs-link" aria-current={section === entry.id} onClick={() => choose(entry.id)}>
                {entry.title}
              </button>
              {entry.children?.map((child) => (
                <button key={child.id} type="button" className="help-docs-link help-docs-child" onClick={() => choose(entry.id, child.id)}>
                  {child.title}
                </button>
              ))}
            </div>
          ))}
          <button type="button" className="help-docs-link" aria-current={section === FEEDBACK_SECTION} onClick={() => choose(FEEDBACK_SECTION)}>
            Report Bug or Feedback
          </button>
          <button type="button" className="help-docs-link help-docs-privacy" onClick={() => openExternalUrl(PRIVACY_PAGE).catch(() => {})}>
            Privacy Policy
          </button>
        </nav>
        <div className="help-docs-content" ref={contentRef}>
          {current ? (
            <>
              <h2>{current.title}</h2>
              {SECTION_TEXT[current.id]}
            </>
          ) : (
            <>
              <h2>Report Bug or Feedback</h2>
              <FeedbackForm embedded />
            </>
          )}
        </div>
        <button type="button" className="help-docs-close" aria-label="Close help docs" onClick={() => onClose(true)}>
          ×
        </button>
      </div>
    </div>
  );
}
