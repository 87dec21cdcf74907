// The read-only code view: the escaped text at once, the highlighted HTML
// when the page is next idle (at most 600 ms later).
import { useEffect, useMemo, useState } from 'react';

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

/** The read-only code view: the plain text at once, the highlighted lines when the page is next idle. */
export function CodeView({ content, languageId }: { content: string; languageId: string }) {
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
        <pre className="code-gutter" aria-hidden="true" data-testid="code-line-numbers">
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
