// The open browser folder as the chat runtime's agent sees it: its workspace
// tools, the emulated commands and the credential requests.
import type { AgentWorkspace } from './agentTools';

/** The agent's view of the open browser folder; null while none is open. */
export function browserAgentWorkspace(_chatId: string): AgentWorkspace | null {
  return null;
}

/** Installs the browser folder's workspace tools; the credential answers reach `answer` as the agent's next message. */
export function installBrowserWorkspace(_answer: (chatId: string, message: string) => void): () => void {
  return () => {};
}
