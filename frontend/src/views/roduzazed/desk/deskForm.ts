// The desk's own face as one state value: its tab (and whether it has
// settled on one after the opening's snapshot), whether clarifying questions
// come first, the writing space's size, the main and attached folders, and
// the clock its job list reads. Each opening starts it afresh.
import { settledTab, type AttachedFolder, type DeskTab } from './deskRules';

export interface DeskForm {
  tab: DeskTab;
  tabSettles: boolean;
  clarify: boolean;
  expanded: boolean;
  folder: string;
  attached: AttachedFolder[];
  now: number;
}

export type DeskFormAction =
  /** The desk opened: on its goal box, with the folder open in the window and the stored clarify setting. */
  | { type: 'opened'; folder: string; clarify: boolean; now: number }
  | { type: 'tab'; tab: DeskTab }
  /** The opening's snapshot came: the tab it picks (none when the desk opened for a new goal), settling from then on. */
  | { type: 'snapshotRead'; tab?: DeskTab }
  /** "Live" with nothing live or held left moves on. */
  | { type: 'settle'; liveCount: number; pastCount: number }
  | { type: 'clarify'; clarify: boolean }
  | { type: 'expanded'; expanded: boolean }
  | { type: 'folder'; folder: string }
  | { type: 'attached'; attached: AttachedFolder[] };

export const closedDesk = (now: number): DeskForm => ({ tab: 'run', tabSettles: false, clarify: true, expanded: false, folder: '', attached: [], now });

export function deskFormReducer(form: DeskForm, action: DeskFormAction): DeskForm {
  switch (action.type) {
    case 'opened':
      return { tab: 'run', tabSettles: false, clarify: action.clarify, expanded: false, folder: action.folder, attached: [], now: action.now };
    case 'tab':
      return form.tab === action.tab ? form : { ...form, tab: action.tab };
    case 'snapshotRead':
      return { ...form, tab: action.tab ?? form.tab, tabSettles: true };
    case 'settle': {
      const tab = settledTab(form.tab, action.liveCount, action.pastCount);
      return tab === form.tab ? form : { ...form, tab };
    }
    case 'clarify':
      return form.clarify === action.clarify ? form : { ...form, clarify: action.clarify };
    case 'expanded':
      return form.expanded === action.expanded ? form : { ...form, expanded: action.expanded };
    case 'folder':
      return form.folder === action.folder ? form : { ...form, folder: action.folder };
    case 'attached':
      return form.attached === action.attached ? form : { ...form, attached: action.attached };
  }
}
