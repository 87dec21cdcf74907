// Message text in the transcript: the markdown renderer is a module of its
// own, loaded when the first message is drawn (and fetched early when a chat
// lane mounts); until it is there the text shows as it is.
import { Suspense } from 'react';
import { lazyPart } from '../../../core/lazyPart';

export { openReplyLink } from './replyLinks';

const loadRenderer = () => import('./MarkdownRenderer');
// A renderer that cannot load leaves the text as it is, with the line that says so.
const Renderer = lazyPart(loadRenderer, (props) => <p className="chat-stream-tail">{props.text}</p>);

/** Starts fetching the renderer ahead of the first message. */
export function preloadMessageRenderer(): void {
  void loadRenderer().catch(() => {});
}

export function MessageText(props: { text: string; streaming: boolean; plain?: boolean }) {
  return (
    <Suspense fallback={<p className="chat-stream-tail">{props.text}</p>}>
      <Renderer {...props} />
    </Suspense>
  );
}
