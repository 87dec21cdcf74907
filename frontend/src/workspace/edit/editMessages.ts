// The words an edit answers the agent with: the action line and the verified
// block of an applied edit, the reason and details of one that was not.

export type EditAction = 'created' | 'replaced' | 'appended' | 'prepended' | 'inserted' | 'edited';

const ACTION_LINES: Record<EditAction, string> = {
  created: 'FILE_CREATED path=',
  replaced: 'FILE_REPLACED path=',
  appended: 'TEXT_APPENDED path=',
  prepended: 'TEXT_PREPENDED path=',
  inserted: 'TEXT_INSERTED path=',
  edited: 'EDIT_APPLIED path=',
};

const FENCE_LANGUAGES: Record<string, string> = {
  h: 'c',
  hpp: 'cpp',
};
for (const ext of ['js', 'jsx', 'ts', 'tsx', 'json', 'css', 'scss', 'html', 'md', 'py', 'rb', 'go', 'rs', 'java', 'c', 'cpp', 'cs', 'php', 'vue', 'svelte']) {
  FENCE_LANGUAGES[ext] = ext;
}

/** Blocks longer than this many characters keep only their head and tail lines. */
const LARGE_BLOCK_CHARS = 12_000;
const LARGE_BLOCK_HEAD_LINES = 80;
const LARGE_BLOCK_TAIL_LINES = 40;
const PREVIEW_LINES = 12;

/** The fence tag for a path's extension; "" when the extension has none. */
export function fenceLanguageOf(path: string): string {
  const name = path.replace(/\\/g, '/').split('/').pop() ?? '';
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return '';
  return FENCE_LANGUAGES[name.slice(dot + 1).toLowerCase()] ?? '';
}

/**
 * A large block's first and last lines around a marker. A block with too few
 * lines to leave anything out between head and tail is kept as it is.
 */
function cutLargeBlock(block: string): string {
  if (block.length <= LARGE_BLOCK_CHARS) return block;
  const lines = block.split('\n');
  if (lines.length <= LARGE_BLOCK_HEAD_LINES + LARGE_BLOCK_TAIL_LINES) return block;
  return [
    ...lines.slice(0, LARGE_BLOCK_HEAD_LINES),
    '...',
    '[replacement block continues; large block truncated in tool result]',
    '...',
    ...lines.slice(-LARGE_BLOCK_TAIL_LINES),
  ].join('\n');
}

/** The message of an applied edit: the action line and the block as it now reads. */
export function appliedMessage(action: EditAction, path: string, block: string): string {
  const shown =
    block === '' ? '(replacement block is empty)' : `\`\`\`${fenceLanguageOf(path)}\n${cutLargeBlock(block)}\n\`\`\``;
  return [`${ACTION_LINES[action]}${path}`, '', 'Verified post-edit block:', '', shown].join('\n');
}

/** The message of an edit that wrote nothing. */
export function notAppliedMessage(path: string, reason: string, details: readonly string[] = []): string {
  const head = [`No edit applied to ${path}.`, `Reason: ${reason}`];
  return (details.length > 0 ? [...head, '', ...details] : head).join('\n');
}

/** A text's first lines, "..." when there are more, "(empty)" for no text. */
export function previewOf(text: string): string {
  if (text === '') return '(empty)';
  const lines = text.split('\n');
  if (lines.length <= PREVIEW_LINES) return text;
  return [...lines.slice(0, PREVIEW_LINES), '...'].join('\n');
}

/**
 * Lines `start` to `end` (1-based, inclusive) of `lines` with `context` lines
 * on each side; with `marked`, "..." stands for the lines left out at either end.
 */
export function linesAround(lines: readonly string[], start: number, end: number, context: number, marked = false): string[] {
  const from = Math.max(1, start - context);
  const to = Math.min(lines.length, end + context);
  const out = lines.slice(from - 1, to);
  if (!marked) return out;
  return [...(from > 1 ? ['...'] : []), ...out, ...(to < lines.length ? ['...'] : [])];
}
