// The folder bindings of chats, as the desktop backend resolves paths through
// them; cached per chat and dropped when the core says a binding changed.
import { invokeCore } from '../core/bridge';

export interface BoundFolder {
  folder: string;
  isWritable: boolean;
}

export interface LaneBinding {
  chatId: string;
  main: BoundFolder | null;
  attached: BoundFolder[];
}

/** The core's binding answer; null when it has none. */
export function readLaneBinding(chatId: string, answer: unknown): LaneBinding | null {
  if (!answer || typeof answer !== 'object') return null;
  const raw = answer as Record<string, unknown>;
  const main = raw.main as Record<string, unknown> | null | undefined;
  const mainFolder = typeof main?.folder === 'string' ? main.folder.trim() : '';
  const attached = Array.isArray(raw.attached) ? (raw.attached as Record<string, unknown>[]) : [];
  return {
    chatId,
    main: mainFolder ? { folder: mainFolder, isWritable: main?.isWritable !== false } : null,
    attached: attached
      .map((entry) => ({ folder: typeof entry?.folder === 'string' ? entry.folder.trim() : '', isWritable: entry?.isWritable === true }))
      .filter((entry) => entry.folder !== ''),
  };
}

export class LaneBindingCache {
  private readonly bindings = new Map<string, LaneBinding | null>();

  async get(chatId: string): Promise<LaneBinding | null> {
    if (this.bindings.has(chatId)) return this.bindings.get(chatId) ?? null;
    let binding: LaneBinding | null = null;
    try {
      binding = readLaneBinding(chatId, await invokeCore('vantor_chat_lane_binding', { request: { chatId } }));
    } catch {
      binding = null;
    }
    this.bindings.set(chatId, binding);
    return binding;
  }

  /** Drops one chat's binding, or every binding. */
  invalidate(chatId?: string | null): void {
    if (chatId) this.bindings.delete(chatId);
    else this.bindings.clear();
  }
}
