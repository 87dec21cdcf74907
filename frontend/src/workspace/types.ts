// The records of the workspace store. Every path in them is a workspace path:
// forward slashes, one leading "/", relative to the open root.

export type NodeStatus = 'unmodified' | 'added' | 'modified' | 'deleted';
export type ChangeAuthor = 'human' | 'bot';

/**
 * A file or folder of the tree: the core's node of its tree answer (pageRecords.generated.ts) is one as it
 * comes, with nothing copied or renamed; the page's own trees (the browser edition's, the tunnel's) and its
 * marks add the rest.
 */
export interface FileTreeNode {
  name: string;
  kind: 'file' | 'directory';
  path: string;
  status?: NodeStatus;
  lastModifiedBy?: ChangeAuthor | null;
  lastModifiedAt?: string | null;
  lineCount?: number | null;
  /** Folders only: the files below, at any depth. */
  fileCount?: number | null;
  size?: number | null;
  mtimeMs?: number | null;
  /** A folder shown though the listing lacks it. */
  virtual?: boolean;
  /** A folder left out of the workspace, shown empty. */
  excluded?: boolean;
  children?: FileTreeNode[] | null;
}

export interface LargestFile {
  path: string;
  lineCount?: number | null;
  size?: number;
}

export type FileType = 'markdown' | 'html' | 'code' | 'unsupported';
export type TabMode = 'preview' | 'edit' | 'diff' | 'rendered';

export interface FileTab {
  path: string;
  name: string;
  fileType: FileType;
  languageId?: string | null;
  mode: TabMode;
  content: string;
  originalContent: string;
  isDirty: boolean;
  isEditable: boolean;
  isLoading: boolean;
  loadError?: string | null;
  /**
   * The file's text on disk when it changed (an agent's edit, say) while this tab held unsaved text:
   * the tab keeps the person's text, and "Save" or "Take disk version" settles it.
   */
  diskConflict?: string | null;
  /** In mode "diff": one change's text before and after, shown instead of the file against its baseline. */
  changeDiff?: { before: string; after: string } | null;
  /** A line (from 1) the tab was opened at, shown and marked; `revealAt` tells one opening from the next. */
  revealLine?: number | null;
  revealAt?: number;
}

export interface DiffStats {
  added: number;
  removed: number;
  /**
   * Set for a binary file, whose change is no lines (added and removed are 0): its sizes in bytes before and after,
   * null where not known (none before a file was made, none after it was removed).
   */
  binary?: BinarySizes;
}

export interface BinarySizes {
  before: number | null;
  after: number | null;
}

export interface ChangeMeta {
  status: 'added' | 'modified' | 'deleted';
  lastModifiedBy: ChangeAuthor;
  lastModifiedAt: string;
  diffStats?: DiffStats | null;
  /** False when only the size of a change is known. */
  rollbackable: boolean;
}

export interface ChangeRecord {
  id: string;
  path: string;
  operation: 'add' | 'modify' | 'delete';
  source: ChangeAuthor;
  beforeContent: string | null;
  afterContent: string | null;
  diffStats: DiffStats;
  createdAt: string;
  undone?: boolean;
  /** The folders the agent's write of a new file made (they were missing), nearest the file first. */
  createdFolders?: string[];
}

export interface LineRange {
  start: number;
  end: number;
}

export interface AiFilePolicy {
  hiddenPaths: string[];
  editBlockedPaths: string[];
  editBlockedRangesByPath: Record<string, LineRange[]>;
}

export interface IndexProgress {
  current: number;
  total: number;
}

export type LinkStatus =
  | 'disconnected'
  | 'desktop'
  | 'connecting'
  | 'waiting'
  | 'connected'
  | 'error'
  | 'kestrevo'
  | 'cloud';

export type SyncStatus = 'idle' | 'indexing' | 'connecting' | 'ready' | 'committing';
export type IndexSource = 'native' | 'browser' | 'cli' | 'kestrevo' | 'cloud';
export type IndexStatus = 'idle' | 'indexing' | 'ready';

export interface DesktopWorkspace {
  active: boolean;
  /** The folder as the core returned it. */
  rootPath: string;
}

/** Hosted and browser-edition records; their shape belongs to those modes. */
export type ModeRecord = Record<string, unknown>;

export interface WorkspaceState {
  projectName: string;
  fileTree: FileTreeNode[];
  largestFiles: LargestFile[];
  rootFileCount: number | null;
  isCloning: boolean;
  syncStatus: SyncStatus;
  indexSource: IndexSource | null;
  indexStatus: IndexStatus;
  indexProgress: IndexProgress;
  changeMetaByPath: Record<string, ChangeMeta>;
  originalContentByPath: Record<string, string>;
  changeHistory: ChangeRecord[];
  openTabs: FileTab[];
  activeTabPath: string | null;
  desktopWorkspace: DesktopWorkspace | null;
  linkStatus: LinkStatus;
  platform: string | null;
  /** The paths attached to each chat's next message, by chat id. */
  chatChips: Record<string, string[]>;
  aiFilePolicy: AiFilePolicy;
  theme: string;
  // Remote Control link.
  pendingTunnelId: string | null;
  pendingTunnelSource: string | null;
  tunnelConnectionError: string | null;
  tunnelHealth: ModeRecord | null;
  remoteWorkspaceRootPath: string | null;
  remoteWindowLabel: string | null;
  remoteChatId: string | null;
  /** Where the page keeps the chats it runs through the tunnel (a folder of the browser's private storage). */
  tunnelHistoryHandle: unknown;
  // Browser edition.
  localRootHandle: unknown;
  opfsRootHandle: unknown;
  browserSessionCredentials: Record<string, unknown>;
  browserGithubSaveTarget: ModeRecord | null;
  /** The changed paths of a browser folder whose file on disk changed since the copy's change was made: a commit replaces the disk's version. */
  changedOnDiskPaths: Record<string, true>;
  // Hosted modes.
  kestrevoWork: ModeRecord | null;
  cloudWork: ModeRecord | null;
}

export type WorkspacePatch = Partial<WorkspaceState>;
