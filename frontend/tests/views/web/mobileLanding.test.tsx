import { act } from 'react';
import { describe, expect, it } from 'vitest';

import { MobileLanding, mobileLandingTarget } from '../../../src/views/web/MobileLanding';
import { testRoot } from '../../support/testRoot';

const page = testRoot({ after: () => history.replaceState(null, '', '/') });

describe('the mobile landing', () => {
  it.each([
    ['', '/remote/'],
    ['?tunnel=abc123', '/remote/?tunnel=abc123'],
    ['?x=1&tunnel=a%2Fb%20c&y=2', '/remote/?tunnel=a%2Fb+c'],
    ['?tunnel=', '/remote/'],
    ['?tunnel=%20%20', '/remote/'],
    ['?other=1', '/remote/'],
  ])('forwards %j to %j', (search, target) => {
    expect(mobileLandingTarget(search)).toBe(target);
  });

  it('replaces the page address with the phone client, saying so meanwhile', () => {
    history.replaceState(null, '', '/?tunnel=t-42');
    const addresses: string[] = [];
    act(() => page.root.render(<MobileLanding navigate={(address) => addresses.push(address)} />));
    expect(addresses).toEqual(['/remote/?tunnel=t-42']);
    expect(page.container.querySelector('[role=status]')?.textContent).toBe('Opening Remote Control…');
  });
});
