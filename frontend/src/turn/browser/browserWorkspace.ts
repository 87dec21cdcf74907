// The open browser folder as the chat runtime's agent sees it: the folder's
// workspace tools (framed reads, listings, searches and edits of the working
// copy), the emulated commands with GitHub import and push, and the
// credential requests whose answers come back as the agent's next message.
import { executeBrowserCommand, type BrowserCommandContext } from '../../workspace/browser/browserCommands';
import type { BrowserWorkspaceTools } from '../../workspace/browser/browserTools';
import { requestCredential, setCredentialReplyHandler } from '../../workspace/browser/credentialRequests';
import type { AgentWorkspace } from './agentTools';

export interface BrowserFolderAccess {
  /** The folder's tools once fetched; null before, when no browser folder can be open. */
  loadedBrowserWorkspaceTools(): BrowserWorkspaceTools | null;
  browserGitHubAccess: NonNullable<BrowserCommandContext['github']>;
}

const SEARCH_RESULTS = 40;

/** The agent's view of the open browser folder; null while none is open. */
export function browserAgentWorkspace(access: BrowserFolderAccess, chatId: string): AgentWorkspace | null {
  // Held to the folder open as the turn starts: an edit approved after "Change" never lands in
  // the folder opened since.
  const tools = access.loadedBrowserWorkspaceTools()?.pinned();
  if (!tools?.isActive()) return null;
  const options = { threadId: chatId };
  return {
    readFile: (path) => tools.readFile(path, { ...options, bounded: true }),
    listDir: (path) => tools.listDir(path, options),
    changeRefusal: (path) => tools.changeRefusal(path),
    searchCode: async (query) => (await tools.searchCode(query, SEARCH_RESULTS)).text,
    async editFile(path, search, replacement) {
      const outcome = await tools.editFile(path, search, replacement, undefined, search ? options : { ...options, mode: 'new_file' });
      if (!outcome.applied) throw new Error(outcome.message);
      return outcome.message;
    },
    executeCommand: (command) => executeBrowserCommand(command, tools, { github: access.browserGitHubAccess }),
    requestCredential: ({ provider, envKey, reason }) => void requestCredential({ provider, envKey, reason, chatId }),
  };
}

/** The user's answers to credential requests reach `answer` as the asking chat's next message, until the returned function is called. */
export function listenForCredentialAnswers(answer: (chatId: string, message: string) => void, deskChatId: () => string): () => void {
  setCredentialReplyHandler((message, request) => {
    const chatId = request.chatId || deskChatId();
    if (chatId) answer(chatId, message);
  });
  return () => setCredentialReplyHandler(null);
}
