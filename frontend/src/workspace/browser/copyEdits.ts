// The agent's anchored edit of a file of a browser folder's working copy:
// the file's bytes must be UTF-8 text (the edit would otherwise write a
// different file than it read), the edit matches the text with line feeds,
// and the file keeps its own line endings and its byte order mark.
import { editCurrentText, type EditOutcome, type EditRequest } from '../edit/editEngine';
import type { CopyAccess } from './copyAccess';
import { fileAt } from './handles';

export const notUtf8Text = (path: string) => `${path} is not UTF-8 text. The file tools edit text files only; nothing was changed.`;

const BYTE_ORDER_MARK = '\uFEFF';

/** The text of the bytes, a byte order mark kept as its character; fails, saying so, for bytes that are not UTF-8. */
export function strictText(path: string, bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    throw new Error(notUtf8Text(path));
  }
}

/** True when most of the text's line breaks are CRLF. */
export function mostlyCrlf(text: string): boolean {
  let crlf = 0;
  let lf = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) {
    if (i > 0 && text[i - 1] === '\r') crlf += 1;
    else lf += 1;
  }
  return crlf > lf;
}

/** The edited text in the line endings and with the byte order mark of the text it was made from. */
export function inFormOf(original: string, edited: string): string {
  let out = mostlyCrlf(original) ? edited.replace(/\r?\n/g, '\r\n') : edited;
  if (original.startsWith(BYTE_ORDER_MARK) && !out.startsWith(BYTE_ORDER_MARK)) out = BYTE_ORDER_MARK + out;
  return out;
}

export async function editInCopy(
  access: CopyAccess,
  rawPath: string,
  request: Omit<EditRequest, 'existed' | 'originalContent' | 'path'>,
  write: (path: string, text: string, fresh: boolean) => Promise<unknown>,
): Promise<EditOutcome> {
  const { copy, path } = access.changeTarget(rawPath);
  let original: string | null = null;
  const { outcome, fresh } = await editCurrentText({ ...request, path }, async () => {
    const file = await fileAt(copy, path);
    if (!file) return null;
    original = strictText(path, new Uint8Array(await file.arrayBuffer()));
    // The mark is no part of the text the agent anchors in; it is put back on write.
    return original.startsWith(BYTE_ORDER_MARK) ? original.slice(1) : original;
  });
  if (!outcome.applied) return outcome;
  const text = original === null ? outcome.newContent : inFormOf(original, outcome.newContent);
  await write(path, text, fresh);
  return text === outcome.newContent ? outcome : { ...outcome, newContent: text };
}
