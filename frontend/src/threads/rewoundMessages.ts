// The message a rewind took back, waiting for the composer of its thread:
// its text, its images and the paths that were attached to it.
export interface RewoundDraft {
  content: string;
  images: { url: string; name: string; type: string }[];
  attachedPaths: string[];
}

type Listener = (draft: RewoundDraft) => void;
const listeners = new Map<string, Set<Listener>>();

export function rewoundDraftOf(message: unknown): RewoundDraft {
  const raw = (message ?? {}) as Record<string, unknown>;
  const images = (Array.isArray(raw.images) ? raw.images : []).map((entry) => {
    const image = (entry ?? {}) as Record<string, unknown>;
    return {
      url: typeof image.url === 'string' ? image.url : '',
      name: typeof image.name === 'string' && image.name ? image.name : 'rewound-image',
      type: typeof image.type === 'string' && image.type ? image.type : 'image/*',
    };
  });
  const metadata = (raw.metadata ?? {}) as Record<string, unknown>;
  const paths = Array.isArray(metadata.attachedPaths) ? metadata.attachedPaths : [];
  return {
    content: typeof raw.content === 'string' ? raw.content : '',
    images: images.filter((image) => image.url !== ''),
    attachedPaths: paths.filter((path): path is string => typeof path === 'string' && path.trim() !== ''),
  };
}

export function noteRewoundMessage(threadId: string, message: unknown): void {
  const draft = rewoundDraftOf(message);
  for (const listener of Array.from(listeners.get(threadId) ?? [])) listener(draft);
}

/** The composer of `threadId` hears of each rewound message of its thread. */
export function onRewoundMessage(threadId: string, listener: Listener): () => void {
  const set = listeners.get(threadId) ?? new Set<Listener>();
  set.add(listener);
  listeners.set(threadId, set);
  return () => {
    set.delete(listener);
    if (set.size === 0) listeners.delete(threadId);
  };
}
