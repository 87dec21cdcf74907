// The agents' words in the ring's centre: the running text as sentences, the
// last one marked live while it streams. The list follows its end unless the
// reader scrolled up, and follows again 3 s after the reader's last scroll.
// A sentence is drawn again only when its own text or live mark changes (each
// is keyed by where it starts in the whole running text, so dropping the
// oldest words moves no sentence to another key); the number of sentence draws
// is kept on the list (`data-sentence-renders`) for the benches that count them.
import { memo, useEffect, useLayoutEffect, useMemo, useRef } from 'react';

import { countHealthTick } from '../../../core/sessionHealth';
import { sentencesAt, type SpeechBeat } from '../../../roduzazed/run/speechBeats';

export const UNPIN_PX = 6;
export const REPIN_MS = 3_000;

let sentenceRenders = 0;

/** How many sentences have been drawn since the page loaded. */
export const speechSentenceRenders = () => sentenceRenders;

const Sentence = memo(function Sentence({ text, live }: { text: string; live: boolean }) {
  sentenceRenders += 1;
  countHealthTick('roduzazedSpeechSentence');
  return (
    <p className={`roduzazed-speech-line${live ? ' roduzazed-speech-live' : ''}`} data-live={live ? 'true' : undefined}>
      {text}
    </p>
  );
});

export const SpeechLines = memo(function SpeechLines({ beat }: { beat: SpeechBeat }) {
  const sentences = useMemo(() => sentencesAt(beat.text), [beat.text]);
  const dropped = beat.dropped ?? 0;
  const list = useRef<HTMLDivElement | null>(null);
  const pinned = useRef(true);
  const repin = useRef<ReturnType<typeof setTimeout> | null>(null);

  useLayoutEffect(() => {
    const box = list.current;
    if (!box) return;
    box.dataset.sentenceRenders = String(sentenceRenders);
    if (pinned.current) box.scrollTop = box.scrollHeight;
  });

  useEffect(
    () => () => {
      if (repin.current) clearTimeout(repin.current);
    },
    [],
  );

  const onScroll = () => {
    const box = list.current;
    if (!box) return;
    // The list's own scroll to the end lands within the margin, so only the reader unpins it.
    pinned.current = box.scrollHeight - box.clientHeight - box.scrollTop <= UNPIN_PX;
    if (repin.current) clearTimeout(repin.current);
    repin.current = null;
    if (pinned.current) return;
    repin.current = setTimeout(() => {
      repin.current = null;
      pinned.current = true;
      const target = list.current;
      if (target) target.scrollTop = target.scrollHeight;
    }, REPIN_MS);
  };

  const last = sentences.length - 1;
  return (
    <div ref={list} className="roduzazed-speech" data-testid="roduzazed-speech" data-streaming={beat.streaming ? 'true' : 'false'} onScroll={onScroll}>
      {sentences.map((sentence, index) => (
        <Sentence key={dropped + sentence.at} text={sentence.text} live={beat.streaming && index === last} />
      ))}
    </div>
  );
});
