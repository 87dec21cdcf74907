// The read-only code view: the escaped text at once, the highlighted HTML
// when the page is next idle (at most 600 ms later).
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { highlightToLines, type Highlighted } from '../highlight/highlighter';
import { HIGHLIGHT_IDLE_WAIT_MS, highlightPlan, lineNumbersText } from './codeText';

type IdleWindow = Window & {
  requestIdleCallback?: (work: () => void, options?: { timeout: number }) => number;
  cancelIdleCallback?: (id: number) => void;
};

function whenIdle(work: () => void): () => void {
  const page = window as IdleWindow;
  if (typeof page.requestIdleCallback === 'function') {
    const id = page.requestIdleCallback(work, { timeout: HIGHLIGHT_IDLE_WAIT_MS });
    return () => page.cancelIdleCallback?.(id);
  }
  let cancelled = false;
  queueMicrotask(() => !cancelled && work());
  return () => {
    cancelled = true;
  };
}

// Font style bits of the highlighter's tokens.
const ITALIC = 1;
const BOLD = 2;
const UNDERLINE = 4;

function HighlightedLines({ highlighted }: { highlighted: Highlighted }) {
  return (
    <pre className="code-highlighted" style={{ color: highlighted.foreground, backgroundColor: highlighted.background }}>
      <code>
        {highlighted.lines.map((line, index) => (
          <span key={index} className="line">
            {line.map((token, at) => (
              <span
                key={at}
                style={{
                  color: token.color,
                  fontStyle: token.fontStyle && token.fontStyle & ITALIC ? 'italic' : undefined,
                  fontWeight: token.fontStyle && token.fontStyle & BOLD ? 'bold' : undefined,
                  textDecoration: token.fontStyle && token.fontStyle & UNDERLINE ? 'underline' : undefined,
                }}
              >
                {token.content}
              </span>
            ))}
            {'\n'}
          </span>
        ))}
      </code>
    </pre>
  );
}

/** The read-only code view: the plain text at once, the highlighted lines when the page is next idle; a line to reveal is scrolled to and marked. */
export function CodeView({ content, languageId, reveal = null }: { content: string; languageId: string; reveal?: { line: number; at: number } | null }) {
  const mark = useRef<HTMLDivElement | null>(null);
  // As many lines as the gutter numbers (a last newline ends the last line).
  const lineCount = useMemo(() => (content.endsWith('\n') ? content.slice(0, -1) : content).split('\n').length, [content]);
  const line = reveal ? Math.min(reveal.line, lineCount) : null;
  const gutter = useRef<HTMLPreElement | null>(null);
  // The band is placed by the gutter's own line pitch (the engine rounds a line's height), then scrolled to.
  useLayoutEffect(() => {
    const band = mark.current;
    const numbers = gutter.current;
    if (!line || !band || !numbers) return;
    const style = getComputedStyle(numbers);
    const padding = parseFloat(style.paddingTop) || 0;
    const pitch = (numbers.scrollHeight - padding - (parseFloat(style.paddingBottom) || 0)) / Math.max(1, lineCount);
    band.style.top = `${padding + (line - 1) * pitch}px`;
    band.style.height = `${pitch}px`;
    band.scrollIntoView({ block: 'center', inline: 'nearest' });
  }, [line, lineCount, reveal?.at]);
  const plan = useMemo(() => highlightPlan(content, languageId), [content, languageId]);
  const numbers = useMemo(() => lineNumbersText(content), [content]);
  const [highlighted, setHighlighted] = useState<{ content: string; languageId: string; result: Highlighted } | null>(null);

  useEffect(() => {
    if (!plan.highlight) return undefined;
    let current = true;
    const cancel = whenIdle(() => {
      highlightToLines(content, languageId).then(
        (result) => current && setHighlighted({ content, languageId, result }),
        (error) => console.warn('[highlight] highlighting failed:', error),
      );
    });
    return () => {
      current = false;
      cancel();
    };
  }, [content, languageId, plan.highlight]);

  const shown = highlighted && highlighted.content === content && highlighted.languageId === languageId ? highlighted.result : null;
  return (
    <div className="code-view" data-highlighted={shown ? 'true' : 'false'} data-language={languageId}>
      {plan.notice && <p className="code-notice">{plan.notice}</p>}
      <div className="code-body">
        {line && <div ref={mark} className="code-reveal" data-testid="code-reveal" data-line={line} aria-hidden="true" />}
        <pre ref={gutter} className="code-gutter" aria-hidden="true" data-testid="code-line-numbers">
          {numbers}
        </pre>
        {shown ? (
          <HighlightedLines highlighted={shown} />
        ) : (
          <pre className="code-plain">
            <code>{content}</code>
          </pre>
        )}
      </div>
    </div>
  );
}
