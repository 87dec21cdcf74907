// @vitest-environment node
import { describe, expect, it } from 'vitest';

import type { FeedItem } from '../../../../src/feed/feedItem';
import { screenshotOf } from '../../../../src/views/chat/transcript/tools/ScreenshotPreview';

const JPEG = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2w==';
const shotEvent = (observation: Record<string, unknown>): FeedItem => ({ id: 's', type: 'tool', name: 'browser_view', status: 'done', wireKind: 'browser', observation: { action: 'screenshot', ...observation } });

describe('a screenshot step in the chat', () => {
  it.each<[string, Record<string, unknown>, { preview: string; inWorkspace: boolean } | null]>([
    ['the core\u2019s copy of a capture in the app\u2019s folder', { screenshotPath: '/home/u/.local/share/q/browser-captures/capture_1.jpg', screenshotPreview: JPEG }, { preview: JPEG, inWorkspace: false }],
    ['a capture in the app\u2019s folder without a copy', { screenshotPath: '/home/u/.local/share/q/browser-captures/capture_1.jpg' }, { preview: '', inWorkspace: false }],
    ['a copy that is no JPEG data address', { screenshotPath: '/x/capture_1.jpg', screenshotPreview: 'data:text/html;base64,PHNjcmlwdD4=' }, { preview: '', inWorkspace: false }],
    ['a copy that is an outside address', { screenshotPath: '/x/capture_1.jpg', screenshotPreview: 'https://example.com/a.jpg' }, { preview: '', inWorkspace: false }],
    ['a capture saved in a bound folder', { screenshotPath: '/x/capture_1.jpg', screenshotWorkspacePath: '/work/shop/shot.jpg' }, { preview: '', inWorkspace: true }],
    ['a step with no capture', { screenshotPreview: JPEG }, null],
    ['a capture under keys the core never writes', { screenshot_path: '/x/capture_1.jpg', screenshot_workspace_path: '/work/shop/shot.jpg', screenshot_preview: JPEG }, null],
  ])('%s', (_name, observation, expected) => {
    const shot = screenshotOf(shotEvent(observation));
    expect(shot === null ? null : { preview: shot.preview, inWorkspace: shot.inWorkspace }).toEqual(expected);
  });
});
