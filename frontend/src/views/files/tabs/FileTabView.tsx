// The view of the active file tab: its header and buttons, and the body its
// mode asks for (code view, markdown preview, HTML frame, editor, diff).
import { useEffect, useRef, useState, type MutableRefObject } from 'react';

import { useWorkspaceActions } from '../../../workspace/WorkspaceProvider';
import { getWorkspaceSnapshot, useActiveTab, useWorkspaceSelector } from '../../../workspace/store';
import { CheckIcon } from '../icons';
import { PROJECT_MEMORY } from '../tree/displayTree';
import { CodeView } from './CodeView';
import { DiffView } from './DiffView';
import { HtmlFrame } from './HtmlFrame';
import { MarkdownPreview } from './MarkdownPreview';
import { tabButtons, tabTitle, typeLabel } from './tabLabels';

export const COPY_CONFIRM_MS = 1200;
export const DISK_CONFLICT_TEXT = 'This file changed on disk while you were editing it. Your text is kept, unsaved.';

/** Ctrl+S or Cmd+S anywhere in the window saves the active tab while it is edited. */
function useSaveShortcut(save: () => Promise<void>) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== 's') return;
      const state = getWorkspaceSnapshot();
      const tab = state.openTabs.find((entry) => entry.path === state.activeTabPath);
      if (!tab || !tab.isEditable || tab.mode !== 'edit') return;
      event.preventDefault();
      event.stopPropagation();
      if (tab.isDirty) save().catch((error) => console.warn('[workspace] Failed to save file:', error));
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [save]);
}

export default function FileTabView() {
  const tab = useActiveTab();
  const root = useWorkspaceSelector((s) => (s.desktopWorkspace?.rootPath ?? '').trim());
  const { setTabMode, updateTabContent, saveActiveTab } = useWorkspaceActions();
  const [copied, setCopied] = useState(false);
  const copyTimer = useRef<number | undefined>(undefined);
  // "Edit" hands the focus to the editor it opens.
  const focusEditor = useRef(false);
  useSaveShortcut(saveActiveTab);
  useEffect(() => () => window.clearTimeout(copyTimer.current), []);

  if (!tab) return null;
  const save = () => saveActiveTab().catch((error) => console.warn('[workspace] Failed to save file:', error));
  const copy = () => {
    navigator.clipboard?.writeText(tab.content).then(
      () => {
        setCopied(true);
        window.clearTimeout(copyTimer.current);
        copyTimer.current = window.setTimeout(() => setCopied(false), COPY_CONFIRM_MS);
      },
      () => undefined,
    );
  };

  return (
    <section className="file-tab-view" data-testid="file-tab-view" data-path={tab.path} data-mode={tab.mode}>
      <header className="tab-view-header">
        <div className="tab-view-title">
          <span className="tab-view-name">{tabTitle(tab)}</span>
          <span className="tab-view-meta">
            {typeLabel(tab).toUpperCase()} · {tab.path.replace(/^\//, '')}
          </span>
        </div>
        <div className="tab-view-buttons">
          <TabButtons
            tab={tab}
            copied={copied}
            onCopy={copy}
            onEdit={() => {
              focusEditor.current = true;
              setTabMode(tab.path, 'edit');
            }}
            onMode={(mode) => setTabMode(tab.path, mode)}
            onSave={save}
          />
        </div>
      </header>
      {typeof tab.diskConflict === 'string' && tab.isDirty && (
        <div className="tab-conflict" role="alert" data-testid="tab-disk-conflict">
          <span>{DISK_CONFLICT_TEXT}</span>
          <button type="button" className="button button-small" onClick={() => updateTabContent(tab.path, tab.diskConflict ?? '')}>
            Take disk version
          </button>
          <button type="button" className="button button-primary button-small" onClick={save}>
            Save mine
          </button>
        </div>
      )}
      <div className="tab-view-body">
        <TabBody tab={tab} root={root} focusEditor={focusEditor} onEdit={(content) => updateTabContent(tab.path, content)} />
      </div>
    </section>
  );
}

type OpenTab = NonNullable<ReturnType<typeof useActiveTab>>;

/** The body the tab's mode asks for: loading or failed, diff, HTML frame, markdown preview, code view, editor, or none. */
function TabBody({ tab, root, focusEditor, onEdit }: { tab: OpenTab; root: string; focusEditor: MutableRefObject<boolean>; onEdit: (content: string) => void }) {
  let body;
  if (tab.isLoading) body = <p className="tab-message">Loading file...</p>;
  else if (tab.loadError) body = <p className="tab-message tab-error">{tab.loadError}</p>;
  else if (tab.mode === 'diff') body = <DiffView path={tab.path} name={tab.name} change={tab.changeDiff} />;
  else if (tab.fileType === 'html' && tab.mode === 'rendered') body = <HtmlFrame root={root} path={tab.path} />;
  else if (tab.fileType === 'markdown' && tab.mode === 'preview') body = <MarkdownPreview content={tab.content} />;
  else if ((tab.fileType === 'html' || tab.fileType === 'code') && tab.mode === 'preview')
    body = (
      <CodeView
        content={tab.content}
        languageId={tab.languageId || (tab.fileType === 'html' ? 'html' : 'text')}
        reveal={tab.revealLine ? { line: tab.revealLine, at: tab.revealAt ?? 0 } : null}
      />
    );
  else if (tab.isEditable && tab.mode === 'edit')
    body = (
      <div className="tab-editor">
        {tab.path === PROJECT_MEMORY && <p className="tab-banner">Project memory: included with every message in this workspace.</p>}
        <textarea
          className="tab-editor-text"
          ref={(editor) => {
            if (!editor || !focusEditor.current) return;
            focusEditor.current = false;
            editor.focus();
          }}
          aria-label={`Edit ${tabTitle(tab)}`}
          spellCheck={false}
          value={tab.content}
          onChange={(event) => onEdit(event.target.value)}
        />
      </div>
    );
  else
    body = (
      <div className="tab-message">
        <p className="tab-message-title">Preview unavailable</p>
        <p>{tabTitle(tab)} is not recognized as a text, markdown, or HTML file.</p>
      </div>
    );

  return body;
}

/** The header's buttons the tab shows: copy, edit, the view modes, save. */
function TabButtons({ tab, copied, onCopy, onEdit, onMode, onSave }: { tab: OpenTab; copied: boolean; onCopy: () => void; onEdit: () => void; onMode: (mode: 'preview' | 'rendered') => void; onSave: () => void }) {
  const buttons = tabButtons(tab).map((button) => {
    switch (button) {
      case 'copy':
        return (
          <button key={button} type="button" className="chrome-button" title="Copy file contents" onClick={onCopy}>
            {copied ? <CheckIcon /> : 'Copy'}
          </button>
        );
      case 'edit':
        return (
          <button key={button} type="button" className="chrome-button" onClick={onEdit}>
            Edit
          </button>
        );
      case 'view':
        return (
          <button key={button} type="button" className="chrome-button" onClick={() => onMode('preview')}>
            View
          </button>
        );
      case 'view-html':
        return (
          <button key={button} type="button" className="chrome-button" onClick={() => onMode('rendered')}>
            View HTML
          </button>
        );
      case 'code':
        return (
          <button key={button} type="button" className="chrome-button" onClick={() => onMode('preview')}>
            Code
          </button>
        );
      case 'save':
        return (
          <button key={button} type="button" className="button button-primary button-small" disabled={!tab.isDirty} onClick={onSave}>
            Save
          </button>
        );
      default:
        return null;
    }
  });
  return <>{buttons}</>;
}
