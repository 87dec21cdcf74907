import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { LlmProvider } from '../../../src/llm/LlmProvider';
import { dispatchOpenRoduzazedDesk } from '../../../src/roduzazed/windowEvents';
import { RoduzazedDeskHost } from '../../../src/views/roduzazed/desk/RoduzazedDeskHost';
import { settle } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { allByTestId, installDeskCore, openFolder, until, type DeskCore } from './deskHarness';

let core: DeskCore | null = null;

const page = testRoot({
  after() {
    core?.shell.uninstall();
    core = null;
  },
});

function Shell() {
  return (
    <LlmProvider>
      <RoduzazedDeskHost />
    </LlmProvider>
  );
}

const desks = () => allByTestId(document, 'roduzazed-desk');

describe('the desk host', () => {
  it('opens the desk on each event, once, and again after it was closed', async () => {
    openFolder('/w/proj');
    core = installDeskCore([]);
    await act(async () => {
      page.root.render(<Shell />);
    });
    expect(desks()).toEqual([]);
    act(() => dispatchOpenRoduzazedDesk());
    await until(() => desks().length > 0, 'the desk');
    act(() => dispatchOpenRoduzazedDesk());
    expect(desks()).toHaveLength(1);

    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(desks()).toEqual([]);
    act(() => dispatchOpenRoduzazedDesk({ newGoal: true }));
    await until(() => desks().length > 0, 'the desk again');
    expect(desks()).toHaveLength(1);
  });

  it('shows nothing outside the desktop shell', async () => {
    await act(async () => {
      page.root.render(<Shell />);
    });
    act(() => dispatchOpenRoduzazedDesk());
    await act(() => settle());
    expect(desks()).toEqual([]);
  });
});
