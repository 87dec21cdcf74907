// The dock's rail: the rooms it shows, grouped by folder into buckets, the
// buckets' labels and their order.
import { sameRoot } from '../../../workspace/paths';
import type { Room } from '../../../chat/roomsState';

export interface RailBucket {
  key: string;
  folder: string;
  label: string;
  expandedLabel: string;
  title: string;
  rooms: Room[];
}

const REST_LIMIT = 6;
const EXPANDED_LIMIT = 15;

/** A label cut to `limit` characters plus "..."; labels of at most the limit plus three characters stay whole. */
export function cutLabel(label: string, limit: number): string {
  return label.length <= limit + 3 ? label : `${label.slice(0, limit)}...`;
}

function lastSegment(folder: string): string {
  const parts = folder.split(/[\\/]/).filter(Boolean);
  return parts.length > 0 ? parts[parts.length - 1] : folder;
}

const compareText = (a: string | null, b: string | null) => (b ?? '').localeCompare(a ?? '');

export function railBuckets(rooms: readonly Room[], options: { layout: 'classic' | 'columns'; columns: readonly string[]; workspaceRoot: string }): RailBucket[] {
  const shown = options.layout === 'columns' ? rooms.filter((room) => !options.columns.includes(room.id)) : [...rooms];
  const byFolder = new Map<string, Room[]>();
  for (const room of shown) {
    const key = room.folder ? room.folder : '';
    byFolder.set(key, [...(byFolder.get(key) ?? []), room]);
  }
  const buckets: RailBucket[] = Array.from(byFolder.entries()).map(([folder, list]) => {
    const name = folder ? lastSegment(folder) : 'Other';
    return {
      key: folder || '__other__',
      folder,
      label: folder ? cutLabel(name, REST_LIMIT) : 'Other',
      expandedLabel: folder ? cutLabel(name, EXPANDED_LIMIT) : 'Other',
      title: folder || 'Unsorted chats',
      rooms: [...list].sort((a, b) => compareText(a.updatedAt, b.updatedAt)),
    };
  });
  const newest = (bucket: RailBucket) => bucket.rooms[0]?.updatedAt ?? '';
  return buckets.sort((a, b) => {
    const aRoot = a.folder !== '' && sameRoot(a.folder, options.workspaceRoot);
    const bRoot = b.folder !== '' && sameRoot(b.folder, options.workspaceRoot);
    if (aRoot !== bRoot) return aRoot ? -1 : 1;
    return compareText(newest(a), newest(b));
  });
}

export type ActivityLight = 'attention' | 'flight' | 'unread' | 'idle';

export const LIGHT_LABELS: Record<ActivityLight, string> = {
  attention: 'Needs attention',
  flight: 'In flight',
  unread: 'New since last viewed',
  idle: 'Idle',
};

export function activityLight(input: { waiting: boolean; generating: boolean; active: boolean; updatedAt: string | null; seenUpdatedAt: string | null | undefined }): ActivityLight {
  if (input.waiting) return 'attention';
  if (input.generating) return 'flight';
  if (!input.active && input.seenUpdatedAt !== undefined && input.updatedAt !== input.seenUpdatedAt) return 'unread';
  return 'idle';
}

/** The dock's bottom offset: from the surface's bottom to the send button's centre, minus 16, at least 12; 48 without a reference. */
export function dockBottomOffset(surfaceBottom: number, referenceCentre: number | null): number {
  if (referenceCentre === null) return 48;
  return Math.max(12, Math.round(surfaceBottom - referenceCentre - 16));
}
