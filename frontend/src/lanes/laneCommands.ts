// The chat-lane commands of the core as the window calls them. Every wrapper
// first checks that the page runs in the desktop shell and trims its text
// arguments; outside the shell it answers an empty value or fails with the
// text given here.
import { invokeCore, isDesktopShell, type CommandAnswer, type CommandArgsParameter } from '../core/bridge';
import { readLaneBinding, type LaneBinding } from './laneBindings';
import { readWindowView, windowViewEventCount, windowViewStore, applyWindowView, type LaneViewAnswer, type WindowView } from './windowView';
import { ensureDeskLaneListening, setDeskLane, deskLaneStore } from './deskLane';
import { readSeatedList } from './laneIds';

export { readSeatedList } from './laneIds';

export type { LaneBinding } from './laneBindings';

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

export type { LaneViewAnswer } from './windowView';

/** A generating lane as the core lists it. */
export type GeneratingLaneAnswer = CommandAnswer<'vantor_chat_lane_generating'>[number];

function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function bindingAnswer(chatId: string, answer: unknown): LaneBinding | null {
  return readLaneBinding(text(record(answer)?.chatId) || chatId, answer);
}

export async function chatLaneBind(chatId: string, folder: string): Promise<LaneBinding | null> {
  if (!isDesktopShell()) return null;
  const id = text(chatId);
  const path = text(folder);
  if (!id || !path) throw new Error('Chat lane bind requires chatId and folder.');
  return bindingAnswer(id, await invokeCore('vantor_chat_lane_bind', { request: { chatId: id, folder: path } }));
}

export async function chatLaneAdoptFolder(chatId: string, folder = ''): Promise<LaneBinding | null> {
  if (!isDesktopShell()) return null;
  const id = text(chatId);
  if (!id) throw new Error('Chat lane adopt requires chatId.');
  return bindingAnswer(id, await invokeCore('vantor_chat_lane_adopt_folder', { request: { chatId: id, folder: text(folder) } }));
}

export async function chatLaneAttach(chatId: string, folder: string, isWritable = false): Promise<LaneBinding | null> {
  if (!isDesktopShell()) return null;
  const id = text(chatId);
  const path = text(folder);
  if (!id || !path) throw new Error('Chat lane attach requires chatId and folder.');
  return bindingAnswer(id, await invokeCore('vantor_chat_lane_attach', { request: { chatId: id, folder: path, isWritable } }));
}

export async function chatLaneDetach(chatId: string, folder: string): Promise<LaneBinding | null> {
  if (!isDesktopShell()) return null;
  const id = text(chatId);
  const path = text(folder);
  if (!id || !path) throw new Error('Chat lane detach requires chatId and folder.');
  return bindingAnswer(id, await invokeCore('vantor_chat_lane_detach', { request: { chatId: id, folder: path } }));
}

/** The chat's main folder; '' outside the shell and on any failure. */
export async function readChatLaneMainFolder(chatId: string): Promise<string> {
  const binding = await readChatLaneBinding(chatId);
  return binding?.main?.folder ?? '';
}

export async function readChatLaneBinding(chatId: string): Promise<LaneBinding | null> {
  const id = text(chatId);
  if (!isDesktopShell() || !id) return null;
  try {
    const answer = await invokeCore('vantor_chat_lane_binding', { request: { chatId: id } });
    return record(answer) ? bindingAnswer(id, answer) : null;
  } catch {
    return null;
  }
}

/** The native folder dialog; null when cancelled. */
export async function pickFolderPath(): Promise<string | null> {
  if (!isDesktopShell()) throw new Error('Folder pick requires the Quorvex desktop app.');
  const picked = text(await invokeCore('vantor_pick_folder_path'));
  return picked || null;
}

export async function chatLaneIsGenerating(chatId: string): Promise<boolean> {
  const id = text(chatId);
  if (!isDesktopShell() || !id) return false;
  return Boolean(await invokeCore('vantor_chat_lane_is_generating', { lane: { kind: 'chat', chatId: id } }));
}

export async function chatLaneGeneratingList(): Promise<readonly GeneratingLaneAnswer[]> {
  if (!isDesktopShell()) return [];
  const answer = await invokeCore('vantor_chat_lane_generating');
  return Array.isArray(answer) ? answer : [];
}

export async function chatLaneSetDesk(chatId: string | null): Promise<string | null> {
  if (!isDesktopShell()) return null;
  ensureDeskLaneListening();
  const id = text(chatId);
  const answer = await invokeCore('vantor_chat_lane_set_desk', { request: { chatId: id || null } });
  const desk = text(answer?.deskChatId);
  setDeskLane({ deskChatId: desk, folder: desk ? deskLaneStore.get().folder : '' });
  return desk || null;
}

export async function chatLanePromote(chatId: string): Promise<{ deskChatId: string; folder: string }> {
  if (!isDesktopShell()) throw new Error('Promote requires the Quorvex desktop app.');
  const id = text(chatId);
  if (!id) throw new Error('Promote requires chatId.');
  ensureDeskLaneListening();
  const answer = await invokeCore('vantor_chat_lane_promote', { request: { chatId: id } });
  const result = { deskChatId: text(answer?.deskChatId) || id, folder: text(answer?.folder) };
  setDeskLane(result);
  return result;
}

export async function chatLaneSeatSide(chatId: string): Promise<string[]> {
  const id = text(chatId);
  if (!isDesktopShell() || !id) return [];
  return readSeatedList(await invokeCore('vantor_chat_lane_seat_side', { request: { chatId: id } }));
}

export async function chatLaneUnseatSide(chatId: string): Promise<string[]> {
  const id = text(chatId);
  if (!isDesktopShell() || !id) return [];
  return readSeatedList(await invokeCore('vantor_chat_lane_unseat_side', { request: { chatId: id } }));
}

export interface LaneSnapshot {
  desk: { deskChatId: string };
  bindings: LaneBinding[];
  seatedSide: string[];
  layout: string;
  columns: string[];
  raw: LaneViewAnswer;
}

/** The core's lane snapshot of this window; null outside the shell and on failure. */
export async function chatLaneSnapshot(): Promise<LaneSnapshot | null> {
  if (!isDesktopShell()) return null;
  try {
    return readLaneSnapshot(await invokeCore('vantor_chat_lane_snapshot'));
  } catch {
    return null;
  }
}

export function readLaneSnapshot(raw: LaneViewAnswer | null): LaneSnapshot | null {
  if (!record(raw) || !raw) return null;
  const bindings = (Array.isArray(raw.bindings) ? raw.bindings : [])
    .map((entry) => readLaneBinding(text(entry?.chatId), entry))
    .filter((binding): binding is LaneBinding => binding !== null && binding.chatId !== '');
  return {
    desk: { deskChatId: text(raw.desk?.deskChatId) },
    bindings,
    seatedSide: readSeatedList(raw.seatedSide),
    layout: text(raw.layout),
    columns: readSeatedList(raw.columns),
    raw,
  };
}

type SideChatOpened = CommandAnswer<'vantor_side_chat_open'>;

export interface SideChatOpenAnswer {
  cancelled: boolean;
  threadId: string;
  folder: string;
  raw: Partial<SideChatOpened>;
}

export async function sideChatOpen(): Promise<SideChatOpenAnswer> {
  if (!isDesktopShell()) throw new Error('Side chats need the Quorvex desktop app.');
  const answer = await invokeCore('vantor_side_chat_open');
  const raw: Partial<SideChatOpened> = record(answer) ? answer : {};
  return {
    cancelled: raw.cancelled === true,
    threadId: text(raw.threadId),
    folder: text(raw.folder),
    raw,
  };
}

export async function deskNewChat(): Promise<void> {
  if (!isDesktopShell()) throw new Error('New chat requires the Quorvex desktop app.');
  await invokeCore('vantor_desk_new_chat');
}

export async function openFolder(): Promise<void> {
  if (!isDesktopShell()) throw new Error('Open folder requires the Quorvex desktop app.');
  await invokeCore('vantor_open_folder');
}

export async function revealChatFolder(chatId = ''): Promise<void> {
  if (!isDesktopShell()) return;
  await invokeCore('vantor_reveal_chat_folder', { chatId: text(chatId) });
}

export async function deskOpenFolder(input: { chatId?: string; folder: string }): Promise<{ deskChatId: string; folder: string }> {
  if (!isDesktopShell()) throw new Error('Desk open folder requires the Quorvex desktop app.');
  const folder = text(input.folder);
  if (!folder) throw new Error('Desk open folder requires a folder.');
  ensureDeskLaneListening();
  const answer = await invokeCore('vantor_desk_open_folder', { request: { folder, deskChatId: text(input.chatId) } });
  const result = { deskChatId: text(answer?.deskChatId), folder: text(answer?.folder) || folder };
  setDeskLane(result);
  return result;
}

/** The split-view commands, each answering the window's lanes. */
type ViewCommand = 'vantor_column_add' | 'vantor_split_new_chat' | 'vantor_column_focus' | 'vantor_column_rotate';

async function viewCommand<K extends ViewCommand>(cmd: K, ...args: CommandArgsParameter<K>): Promise<WindowView> {
  if (!isDesktopShell()) return windowViewStore.get();
  const events = windowViewEventCount();
  const answer = await invokeCore(cmd, ...args);
  // The core announces a view before it answers, and the answer waits for the lanes to be saved: an event
  // since the call (this command's own, or a later one such as leaving split view) is as new or newer.
  if (windowViewEventCount() === events) applyWindowView(readWindowView(null, answer));
  return windowViewStore.get();
}

export const columnAdd = () => viewCommand('vantor_column_add');
export const splitNewChat = () => viewCommand('vantor_split_new_chat');

export function columnRotate(chatId: string): Promise<WindowView> {
  const id = text(chatId);
  return id ? viewCommand('vantor_column_rotate', { request: { chatId: id } }) : Promise.resolve(windowViewStore.get());
}

export function columnFocus(chatId: string): Promise<WindowView> {
  const id = text(chatId);
  return id ? viewCommand('vantor_column_focus', { request: { chatId: id } }) : Promise.resolve(windowViewStore.get());
}
