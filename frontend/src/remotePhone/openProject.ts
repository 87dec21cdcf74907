// The chat the phone has open on the desktop, and the context its broker
// commands carry.

/** The project the thread belongs to, as the desktop's attach answered it. */
export interface OpenProject {
  chatId: string;
  name: string;
  folder: string;
  windowLabel: string;
  kind: string;
}

/** The broker command context of the open chat. */
export const contextOf = (open: OpenProject) => ({ windowLabel: open.windowLabel, workspaceRootPath: open.folder, threadId: open.chatId });
