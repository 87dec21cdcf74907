// @vitest-environment node
// Where the phone says its open chat stands: as the desktop's presence lists it once one was heard on
// the connection (the desk, a side chat, or no longer open when the desk went on to another chat),
// the kind the desktop named at opening until then (the registry's last lists do not count).
import { describe, expect, it } from 'vitest';

import { chatPlace, chatPlaceLine, type ChatPlace } from '../../src/remotePhone/chatPlace';
import type { OpenProject } from '../../src/remotePhone/openProject';
import type { DesktopPresence, DesktopProject } from '../../src/tunnel/desktopRecords';

const open = (kind: string): OpenProject => ({ chatId: 'chat-1', name: 'Where are validators?', folder: '/home/me/shop', windowLabel: 'main', kind });
const listed = (chatId: string, kind: string): DesktopProject => ({ chatId, name: 'x', path: '/home/me/shop', windowLabel: 'main', kind, active: kind === 'desk', running: false, updatedAt: 0 });
const presence = (projects: DesktopProject[], live: boolean): DesktopPresence => ({ online: true, chatStatus: 'idle', projects, recents: [], updatedAt: 1, live });

describe('where the open chat stands on the desktop', () => {
  it.each<[string, OpenProject, DesktopPresence | null, ChatPlace]>([
    ['a desk chat before any presence', open('desk'), null, 'desk'],
    ['a side chat before any presence', open('side'), null, 'side'],
    ['the registry\'s old lists do not count', open('desk'), presence([listed('chat-2', 'desk')], false), 'desk'],
    ['still the desk chat', open('desk'), presence([listed('chat-1', 'desk')], true), 'desk'],
    ['the desk went on to a new chat', open('desk'), presence([listed('chat-2', 'desk')], true), 'closed'],
    ['the old desk chat now sits beside it', open('desk'), presence([listed('chat-2', 'desk'), listed('chat-1', 'side')], true), 'side'],
    ['a side chat taken to the desk', open('side'), presence([listed('chat-1', 'desk')], true), 'desk'],
  ])('%s', (_name, chat, heard, place) => {
    expect(chatPlace(chat, heard)).toBe(place);
  });

  it.each<[ChatPlace, string]>([
    ['desk', 'Desk · shop'],
    ['side', 'Side chat · shop'],
    ['closed', 'Not open on the desktop · shop'],
  ])('reads %s as "%s"', (place, line) => {
    expect(chatPlaceLine(place, 'shop')).toBe(line);
  });
});
