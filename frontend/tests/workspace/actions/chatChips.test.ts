import { afterEach, describe, expect, it } from 'vitest';

import { openedFolder } from './harness';

afterEach(() => {
  delete (window as any).__QUORVEX__;
});

describe('path chips belong to their chat', () => {
  it('adds, removes and clears the chips of one chat and leaves the others alone', async () => {
    const folder = await openedFolder({ 'src/a.ts': 'a\n', 'src/b.ts': 'b\n', 'notes/c.md': 'c\n' });
    folder.actions.addChatChip('desk', 'src/a.ts');
    folder.actions.addChatChip('desk', 'src/a.ts');
    folder.actions.addChatChip('column', 'src/b.ts');
    folder.actions.addChatChip('', 'notes/c.md');
    expect(folder.state().chatChips).toEqual({ desk: ['/src/a.ts'], column: ['/src/b.ts'] });

    folder.actions.removeChatChip('column', 'src/a.ts');
    expect(folder.state().chatChips.desk).toEqual(['/src/a.ts']);
    folder.actions.clearChatChips('column');
    expect(folder.state().chatChips).toEqual({ desk: ['/src/a.ts'] });
  });

  it('hiding a path from the AI drops its chips from every chat', async () => {
    const folder = await openedFolder({ 'src/a.ts': 'a\n', 'src/b.ts': 'b\n', 'notes/c.md': 'c\n' });
    folder.actions.addChatChip('desk', 'src/a.ts');
    folder.actions.addChatChip('desk', 'notes/c.md');
    folder.actions.addChatChip('column', 'src/b.ts');
    folder.actions.toggleAiHiddenPath('/src');
    expect(folder.state().chatChips).toEqual({ desk: ['/notes/c.md'] });
  });
});
