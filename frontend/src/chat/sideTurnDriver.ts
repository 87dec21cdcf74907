// What starts and stops a side chat's turn: the host turn's own start, with
// the room's folder as its workspace, and its stop.
import { startChatTurn } from '../turn/hostTurn/chatTurnStart';
import { stopHostChatTurn } from '../turn/hostTurn/hostTurnCommands';

export async function sendSideTurn(chatId: string, text: string, images: unknown[], workspaceRoot: string | null): Promise<void> {
  await startChatTurn({ chatId, text, images, workspaceRoot: workspaceRoot || undefined });
}

export async function stopSideTurn(chatId: string): Promise<void> {
  await stopHostChatTurn(chatId);
}
