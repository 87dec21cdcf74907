// Reading the newest reply aloud on its own, once, when the settings ask for it.
import { useEffect, useRef } from 'react';

import type { Block } from '../blocks';
import type { useReadAloud } from './readAloud';

export function useAutoReadAloud(
  blocks: readonly Block[],
  running: boolean,
  speech: { enabled: boolean; autoPlay: boolean; openRouterKey: string },
  reader: ReturnType<typeof useReadAloud>,
) {
  const autoRead = useRef(new Set<string>());
  useEffect(() => {
    if (!speech.enabled || !speech.autoPlay || !speech.openRouterKey || running) return;
    let newest: Block | undefined;
    for (let index = blocks.length - 1; index >= 0 && !newest; index -= 1) if (blocks[index].role === 'assistant') newest = blocks[index];
    if (!newest) return;
    const textOf = newest.items.filter((item) => item.type === 'text' && typeof item.content === 'string').map((item) => item.content).join('\n\n');
    const key = `${newest.id}\u0000${textOf}`;
    if (!textOf.trim() || autoRead.current.has(key)) return;
    autoRead.current.add(key);
    void reader.speak(newest.id, textOf, true);
  }, [blocks, running, speech.enabled, speech.autoPlay, speech.openRouterKey, reader]);
}
