import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { TerminalJailNotice } from '../../../src/views/shell/TerminalJailNotice';
import { installScriptedShell, settle, type ScriptedShell } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';

let shell: ScriptedShell | null = null;

const page = testRoot({
  after() {
    shell?.uninstall();
    shell = null;
  },
});

describe('TerminalJailNotice', () => {
  it('shows the core’s notice addressed to this window until it is dismissed', async () => {
    shell = installScriptedShell();
    await act(async () => {
      page.root.render(<TerminalJailNotice />);
      await settle();
    });
    expect(page.container.querySelector('[role=status]')).toBeNull();
    const text = 'This computer offers neither user namespaces nor Landlock.';
    await act(async () => {
      shell?.emit('vantor://terminal-jail-notice', { text }, 'other-window');
      await settle();
    });
    expect(page.container.querySelector('[role=status]')).toBeNull();
    // A payload not of the notice's shape shows nothing.
    await act(async () => {
      shell?.emit('vantor://terminal-jail-notice', { text: 7 }, 'main');
      await settle();
    });
    expect(page.container.querySelector('[role=status]')).toBeNull();
    await act(async () => {
      shell?.emit('vantor://terminal-jail-notice', { text }, 'main');
      await settle();
    });
    expect(page.container.querySelector('[role=status] span')?.textContent).toBe(text);
    await act(async () => {
      (page.container.querySelector('[role=status] button') as HTMLButtonElement).click();
      await settle();
    });
    expect(page.container.querySelector('[role=status]')).toBeNull();
  });
});
