// What the tab header says about a tab, and which buttons it offers.
import type { FileTab } from '../../../workspace/types';

export function tabTitle(tab: Pick<FileTab, 'name' | 'path'>): string {
  return tab.name || tab.path.split('/').filter(Boolean).pop() || 'Untitled';
}

export function typeLabel(tab: Pick<FileTab, 'mode' | 'fileType' | 'languageId'>): string {
  if (tab.mode === 'diff') return 'Diff';
  if (tab.fileType === 'html') return tab.mode === 'rendered' ? 'Rendered HTML' : 'HTML';
  if (tab.fileType === 'markdown') return 'Markdown';
  if (tab.fileType === 'code') return tab.languageId || 'Code';
  return 'Unsupported';
}

export type TabButton = 'copy' | 'edit' | 'view' | 'view-html' | 'code' | 'save';

export function tabButtons(tab: Pick<FileTab, 'mode' | 'fileType' | 'isEditable' | 'isLoading' | 'loadError'>): TabButton[] {
  if (tab.isLoading || tab.loadError) return [];
  const buttons: TabButton[] = [];
  if (tab.fileType !== 'unsupported') buttons.push('copy');
  if (tab.mode === 'diff') buttons.push('edit');
  else if (tab.fileType === 'markdown') {
    if (tab.mode === 'preview') buttons.push('edit');
  } else if (tab.fileType === 'code') {
    buttons.push(tab.mode === 'edit' ? 'view' : 'edit');
  } else if (tab.fileType === 'html') {
    if (tab.mode !== 'edit') buttons.push('edit');
    buttons.push(tab.mode === 'rendered' ? 'code' : 'view-html');
  }
  if (tab.isEditable && tab.mode === 'edit') buttons.push('save');
  return buttons;
}

/** "http", "https" and "mailto" addresses only; null for any other link. */
export function externalAddress(href: string | null | undefined): string | null {
  const text = String(href ?? '').trim();
  if (!text) return null;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'mailto:' ? url.toString() : null;
  } catch {
    return null;
  }
}
