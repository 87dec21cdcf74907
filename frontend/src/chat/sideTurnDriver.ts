// What starts and stops a side chat's turn: the host-turn driver installs
// itself here; without it a stop goes to the core directly.
import { invokeCore } from '../core/bridge';

/** What starts and stops a chat's turn; the host-turn driver installs it. */
export interface SideTurnDriver {
  send(chatId: string, text: string, images: unknown[], workspaceRoot: string | null): Promise<void>;
  stop(chatId: string): Promise<void>;
}

let turnDriver: SideTurnDriver | null = null;
export function setSideTurnDriver(driver: SideTurnDriver | null): void {
  turnDriver = driver;
}

export async function stopSideTurn(chatId: string): Promise<void> {
  if (turnDriver) {
    await turnDriver.stop(chatId);
    return;
  }
  await invokeCore('vantor_host_chat_turn_stop', { request: { threadId: chatId } });
}

export async function sendSideTurn(chatId: string, text: string, images: unknown[], workspaceRoot: string | null): Promise<void> {
  if (!turnDriver) throw new Error('Chat turns are not available yet.');
  await turnDriver.send(chatId, text, images, workspaceRoot);
}
