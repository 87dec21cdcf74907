import { act, useState } from 'react';
import { describe, expect, it } from 'vitest';

import { LlmProvider } from '../../../src/llm/LlmProvider';
import { dispatchOpenRoduzazedDesk } from '../../../src/roduzazed/windowEvents';
import { RoduzazedDeskHost } from '../../../src/views/roduzazed/desk/RoduzazedDeskHost';
import { settle } from '../../support/scriptedShell';
import { testRoot } from '../../support/testRoot';
import { allByTestId, installDeskCore, openFolder, until, type DeskCore } from './deskHarness';

let core: DeskCore | null = null;
let showFirst: (show: boolean) => void = () => {};

const page = testRoot({
  after() {
    core?.shell.uninstall();
    core = null;
  },
});

function TwoComposers() {
  const [first, setFirst] = useState(true);
  showFirst = setFirst;
  return (
    <LlmProvider>
      {first && (
        <div data-host="first">
          <RoduzazedDeskHost />
        </div>
      )}
      <div data-host="second">
        <RoduzazedDeskHost />
      </div>
    </LlmProvider>
  );
}

const desks = () => allByTestId(document, 'roduzazed-desk');
const hostOf = (element: Element) => element.closest('[data-host]')?.getAttribute('data-host');

describe('the desk host', () => {
  it('opens one desk per event, in the host mounted first, and hands over when that one goes', async () => {
    openFolder('/w/proj');
    core = installDeskCore([]);
    await act(async () => {
      page.root.render(<TwoComposers />);
    });
    expect(desks()).toEqual([]);
    act(() => dispatchOpenRoduzazedDesk());
    await until(() => desks().length > 0, 'the desk');
    expect(desks().map(hostOf)).toEqual(['first']);

    act(() => showFirst(false));
    expect(desks()).toEqual([]);
    act(() => dispatchOpenRoduzazedDesk());
    await until(() => desks().length > 0, 'the desk');
    expect(desks().map(hostOf)).toEqual(['second']);
  });

  it('shows nothing outside the desktop shell', async () => {
    await act(async () => {
      page.root.render(<TwoComposers />);
    });
    act(() => dispatchOpenRoduzazedDesk());
    await act(() => settle());
    expect(desks()).toEqual([]);
  });
});
