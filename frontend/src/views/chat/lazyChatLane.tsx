// The chat lane (transcript, composer, tool views) lives in a module chunk of
// its own: the start view shows no chat, so the page's first script leaves it
// out and a chat's first lane fetches it (from the app's own memory-served
// scheme, a few milliseconds).
import { Suspense, type ComponentProps } from 'react';
import { lazyPart } from '../../core/lazyPart';

type ChatLaneProps = ComponentProps<typeof import('./ChatLane').ChatLane>;

const LoadedChatLane = lazyPart(() => import('./ChatLane').then((module) => ({ default: module.ChatLane })));

export function ChatLane(props: ChatLaneProps) {
  return (
    <Suspense fallback={null}>
      <LoadedChatLane {...props} />
    </Suspense>
  );
}
