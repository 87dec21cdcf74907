// The desktop's refusals as the phone says them: the desktop's words name its own parts (the
// canvas folder, a chat's folder bind), the phone's name what the person can do about them.

/** The desktop's refusals about a chat's folder, in the words of the phone (wherever they stand in the desktop's answer). */
export function phoneWords(message: string): string {
  const notOpen = /Canvas folder is not open in a window or bound to a chat: (.*)$/s.exec(message);
  if (notOpen) return `The folder ${notOpen[1].trim()} is not open on the desktop any more: open it there, or pick the project again.`;
  const missing = /Canvas folder is not a directory: (.*)$/s.exec(message);
  if (missing) return `The folder ${missing[1].trim()} is not on the desktop any more.`;
  if (message.includes('Canvas I/O requires an explicit folder path.')) return 'The desktop needs the chat\'s folder for that: pick the project again.';
  const unbound = /Chat `[^`]*` has no folder bind/.exec(message);
  if (unbound) return 'That chat has no folder on the desktop any more: pick the project again.';
  const bound = /Bound folder is not a directory: (.*)$/s.exec(message);
  if (bound) return `The chat's folder ${bound[1].trim()} is not on the desktop any more.`;
  if (message.includes('That chat is not open on desktop.')) return 'This chat is not open on the desktop any more: open it there, or go back and pick an open chat.';
  return message;
}

/** A failed call to the desktop, in the words of the phone. */
export const phoneFailure = (error: unknown) =>
  phoneWords((error instanceof Error ? error.message : String(error)) || 'Remote Control could not reach the desktop.');
