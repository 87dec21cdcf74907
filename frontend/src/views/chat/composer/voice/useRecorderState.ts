// The page state of a dictation and the core its parts share.
import { useMemo, useRef, useState } from 'react';

import { emptySession, type RecorderCore, type RecorderStatus, type Session, type VoiceRecorderInput } from './recorderSession';
import { TranscriptAssembler } from './voiceParts';

export function useRecorderState(input: VoiceRecorderInput) {
  const [status, setStatus] = useState<RecorderStatus>('idle');
  const [seconds, setSeconds] = useState(0);
  const [level, setLevel] = useState(0);
  const [error, setError] = useState('');
  const [stream, setStream] = useState<MediaStream | null>(null);
  const generation = useRef(0);
  const session = useRef<Session>(emptySession());
  const latest = useRef(input);
  latest.current = input;
  const assembler = useRef<TranscriptAssembler | null>(null);
  if (!assembler.current) assembler.current = new TranscriptAssembler((piece) => latest.current.onTranscript(piece));
  const core = useMemo<RecorderCore>(
    () => ({ generation, session, latest, assembler, setStatus, setSeconds, setLevel, setError, setStream }),
    [],
  );
  return { status, seconds, level, error, stream, setError, core };
}
