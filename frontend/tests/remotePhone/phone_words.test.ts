// @vitest-environment node
// The desktop's refusals about a chat's folder, as the phone says them: never in the desktop's own
// words ("Canvas folder…", "folder bind"), also when the desktop's answer wraps them.
import { describe, expect, it } from 'vitest';

import { phoneWords } from '../../src/remotePhone/phoneWords';

describe('the phone\'s words for the desktop\'s refusals', () => {
  it.each<[string, string, string]>([
    ['a folder no window has open', 'Canvas folder is not open in a window or bound to a chat: /home/me/shop', 'The folder /home/me/shop is not open on the desktop any more: open it there, or pick the project again.'],
    ['the same inside a wrapped answer', 'Invalid host chat turn start: Canvas folder is not open in a window or bound to a chat: /home/me/shop\n', 'The folder /home/me/shop is not open on the desktop any more: open it there, or pick the project again.'],
    ['a folder that is gone', 'Canvas folder is not a directory: /home/me/gone', 'The folder /home/me/gone is not on the desktop any more.'],
    ['no folder named', 'Canvas I/O requires an explicit folder path.', 'The desktop needs the chat\'s folder for that: pick the project again.'],
    ['a chat without its folder', 'Chat `c-17` has no folder bind. Bind the chat before tool I/O.', 'That chat has no folder on the desktop any more: pick the project again.'],
    ['a chat whose folder is gone', 'Bound folder is not a directory: /home/me/old', 'The chat\'s folder /home/me/old is not on the desktop any more.'],
    ['a chat the desktop no longer has open', 'That chat is not open on desktop. Open the desk or side chat, then send from Remote Control.', 'This chat is not open on the desktop any more: open it there, or go back and pick an open chat.'],
    ['any other refusal stays as it is', 'Host turn dispatch is not available.', 'Host turn dispatch is not available.'],
  ])('%s', (_name, desktop, phone) => {
    const said = phoneWords(desktop);
    expect(said).toBe(phone);
    expect(said).not.toMatch(/Canvas|folder bind/);
  });
});
