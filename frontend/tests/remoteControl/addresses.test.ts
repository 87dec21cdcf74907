// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { carriesSecretsSafely, pairingAddress, registrationAddress } from '../../src/remoteControl/addresses';

describe('Remote Control addresses', () => {
  it.each([
    ['https://registry.example', true],
    ['http://127.0.0.1:8787', true],
    ['http://localhost:8787/', true],
    ['http://[::1]:8787', true],
    ['http://registry.example', false],
    ['http://127.0.0.1.registry.example', false],
    ['ftp://registry.example', false],
    ['not an address', false],
  ])('lets the device secret travel to %s: %s', (address, safe) => {
    expect(carriesSecretsSafely(address)).toBe(safe);
  });

  it('posts registrations below the registry base, and nowhere without one', () => {
    expect(registrationAddress('https://registry.example/base/')).toBe('https://registry.example/base/api/remote/register-tunnel');
    expect(registrationAddress(null)).toBeNull();
    expect(registrationAddress('http://registry.example')).toBeNull();
  });

  it('points the phone at the page with this tunnel', () => {
    expect(pairingAddress('https://remote.example/remote', 'tunnel 1')).toBe('https://remote.example/remote?tunnel=tunnel+1');
    expect(pairingAddress('https://remote.example/remote?lang=en', 't1')).toBe('https://remote.example/remote?lang=en&tunnel=t1');
    expect(pairingAddress('javascript:alert(1)', 't1')).toBeNull();
    expect(pairingAddress(null, 't1')).toBeNull();
  });
});
