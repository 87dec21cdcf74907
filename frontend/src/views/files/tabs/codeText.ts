// When the code view highlights its text (the plain text shows until then, and always when skipped).
export const HIGHLIGHT_MAX_CHARS = 180_000;
export const HIGHLIGHT_MAX_LINES = 4_000;
export const HIGHLIGHT_IDLE_WAIT_MS = 600;

export const PLAIN_TEXT_NOTICE = 'Plain text view.';
export const LARGE_FILE_NOTICE = 'Syntax highlighting skipped for this large file to keep the browser responsive.';

/** Line feeds + 1, counted only up to `limit`. */
export function countLinesUpTo(text: string, limit: number): number {
  let lines = 1;
  for (let index = text.indexOf('\n'); index >= 0 && lines < limit; index = text.indexOf('\n', index + 1)) lines += 1;
  return lines;
}

export interface HighlightPlan {
  highlight: boolean;
  notice: string | null;
}

export function highlightPlan(content: string, languageId: string | null | undefined): HighlightPlan {
  const language = languageId || 'text';
  if (language === 'text') return { highlight: false, notice: PLAIN_TEXT_NOTICE };
  if (content.length > HIGHLIGHT_MAX_CHARS || countLinesUpTo(content, HIGHLIGHT_MAX_LINES + 1) > HIGHLIGHT_MAX_LINES) {
    return { highlight: false, notice: LARGE_FILE_NOTICE };
  }
  return { highlight: true, notice: null };
}

/** The numbers of the lines the code view draws, one a line: a text's one trailing line feed ends its last line. */
export function lineNumbersText(content: string): string {
  const text = content.endsWith('\n') ? content.slice(0, -1) : content;
  let lines = 1;
  for (let index = text.indexOf('\n'); index >= 0; index = text.indexOf('\n', index + 1)) lines += 1;
  return Array.from({ length: lines }, (_, at) => String(at + 1)).join('\n');
}
