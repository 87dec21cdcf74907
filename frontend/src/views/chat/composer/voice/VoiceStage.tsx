// Shown in place of the text box while dictating: a waveform of 28 bars, the
// stage's caption and the recorded time. The bars follow the page's own
// microphone stream, or the level the core reports when it records.
import { useEffect, useRef } from 'react';

import type { RecorderStatus } from './useVoiceRecorder';
import { recordedTime } from './voiceParts';

const BARS = 28;

/** One bar's height and opacity for a live value v (0..1) at index i. */
export function barShape(i: number, v: number, height: number, dpr: number): { height: number; opacity: number } {
  const envelope = 0.42 + 0.58 * Math.sin((Math.PI * i) / (BARS - 1));
  const value = Math.max(0, Math.min(1, v * envelope));
  const curve = value ** 0.72;
  return { height: Math.max(3 * dpr, curve * 0.82 * height), opacity: 0.34 + 0.62 * curve };
}

/** One frame's step of the shown level towards the reported one: quick to rise, slow to fall; below 0.01 it shows as 0. */
export function smoothLevel(shown: number, target: number): number {
  const next = shown + (target - shown) * (target > shown ? 0.22 : 0.035);
  return next < 0.01 ? 0 : next;
}

export function VoiceStage({ status, seconds, stream, level = 0 }: { status: RecorderStatus; seconds: number; stream: MediaStream | null; level?: number }) {
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const reported = useRef(level);
  reported.current = level;
  useEffect(() => {
    const element = canvas.current;
    if (!element) return undefined;
    const context = element.getContext('2d');
    if (!context) return undefined;
    let audio: AudioContext | null = null;
    let analyser: AnalyserNode | null = null;
    if (stream) {
      try {
        audio = new AudioContext();
        analyser = audio.createAnalyser();
        analyser.fftSize = 256;
        analyser.smoothingTimeConstant = 0.78;
        audio.createMediaStreamSource(stream).connect(analyser);
      } catch {
        analyser = null;
      }
    }
    const reduced = typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    const accent = getComputedStyle(element).getPropertyValue('--c-ai').trim() || '#d6a84f';
    const bins = new Uint8Array(analyser ? analyser.frequencyBinCount : 0);
    let frame = 0;
    let shown = 0;
    const draw = (time: number) => {
      const dpr = window.devicePixelRatio || 1;
      const width = element.clientWidth * dpr;
      const height = element.clientHeight * dpr;
      if (element.width !== width) element.width = width;
      if (element.height !== height) element.height = height;
      context.clearRect(0, 0, width, height);
      const gap = 3 * dpr;
      const barWidth = Math.max(2 * dpr, (width - (BARS - 1) * gap) / BARS);
      if (analyser) analyser.getByteFrequencyData(bins);
      shown = stream ? 0 : smoothLevel(shown, reported.current);
      for (let i = 0; i < BARS; i += 1) {
        let v = 0;
        if (status === 'transcribing') v = 0.35 + 0.25 * Math.sin(time / 240 + i / 3);
        else if (analyser && bins.length) v = bins[Math.floor((i / BARS) * bins.length)] / 255;
        else if (!stream) v = shown;
        const shape = barShape(i, v, height, dpr);
        context.globalAlpha = shape.opacity;
        context.fillStyle = accent;
        context.fillRect(i * (barWidth + gap), (height - shape.height) / 2, barWidth, shape.height);
      }
      // With reduced motion the transcribing pulse is drawn once; live levels keep following the microphone.
      if (!reduced || status !== 'transcribing') frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => {
      cancelAnimationFrame(frame);
      void audio?.close().catch(() => {});
    };
  }, [stream, status]);
  const caption = status === 'requesting' ? 'Opening mic' : status === 'recording' ? 'Listening' : status === 'stopping' ? 'Stopping' : 'Transcribing';
  return (
    <div className="voice-stage" role="status" aria-live="polite" data-testid="voice-stage" data-level={stream ? undefined : level.toFixed(2)}>
      <canvas ref={canvas} className="voice-wave" />
      <span className="voice-caption">
        {status === 'recording' && <span className="voice-dot" aria-hidden="true" />}
        {caption}
      </span>
      {status !== 'requesting' && <span className="voice-time">{recordedTime(seconds)}</span>}
    </div>
  );
}
