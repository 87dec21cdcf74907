// The composer's text box: it grows with its content up to 160 px (the
// composer's height published for the feed), and a rewind gives the message
// back to it.
import { useEffect, useLayoutEffect, type DependencyList, type MutableRefObject } from 'react';

import { onRewoundMessage } from '../../../threads/rewoundMessages';
import { MAX_IMAGES, type ComposerImage } from './composerMessage';

const BOX_MAX = 160;

export function useRewindIntoBox(
  chatId: string,
  box: MutableRefObject<HTMLTextAreaElement | null>,
  setDraft: (draft: string) => void,
  setImages: (images: ComposerImage[]) => void,
): void {
  useEffect(
    () =>
      onRewoundMessage(chatId, (message) => {
        setDraft(message.content);
        setImages(message.images.slice(0, MAX_IMAGES));
        box.current?.focus();
      }),
    [chatId],
  );
}

export function useComposerBoxSize(box: MutableRefObject<HTMLTextAreaElement | null>, panel: MutableRefObject<HTMLDivElement | null>, deps: DependencyList): void {
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    element.style.height = 'auto';
    element.style.height = `${Math.min(BOX_MAX, element.scrollHeight)}px`;
    const host = panel.current;
    const parent = host?.offsetParent as HTMLElement | null;
    if (host && parent) parent.style.setProperty('--vantor-composer-h', `${host.offsetHeight}px`);
  }, deps);
}
