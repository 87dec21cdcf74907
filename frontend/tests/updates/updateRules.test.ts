// @vitest-environment node
import { describe, expect, it } from 'vitest';

import { DEFAULT_UPDATE_MESSAGE, policyVerdict } from '../../src/updates/policy';
import { compareVersions } from '../../src/updates/version';
import { canSendFeedback, emailState } from '../../src/updates/feedback';
import { usableServiceAddress } from '../../src/core/serviceAddress';
import { MAKER_HOME_PAGE } from '../../src/updates/webService';

describe('version order', () => {
  it.each([
    ['1.2', '1.2.0', 0],
    ['v1.2.0', 'V1.2', 0],
    ['1.10.0', '1.9.3', 1],
    ['0.4.79', '0.5.0', -1],
    ['1.2.3-beta', '1.2.3', 0],
    ['1.x.1', '1.0.1', 0],
    ['2', '1.99.99', 1],
    ['', '0.0.0', 0],
  ])('%s against %s is %i', (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
    expect(compareVersions(b, a)).toBe(-order || 0);
  });
});

describe('policy verdict', () => {
  it.each([
    ['0.4.79', { minVersion: '0.5.0' }, 'required', '0.5.0'],
    ['0.4.79', { minVersion: '0.4.0', recommendedVersion: '0.4.90', latestVersion: '0.5.0' }, 'recommended', '0.4.90'],
    ['0.4.79', { latestVersion: '0.4.80' }, 'recommended', '0.4.80'],
    ['0.4.79', { latestVersion: '0.4.79' }, 'none', '0.4.79'],
    ['0.5.0', { minVersion: '0.5' }, 'none', '0.5.0'],
    ['0.4.79', null, 'none', '0.4.79'],
  ] as const)('running %s with %j is %s', (current, policy, level, target) => {
    const verdict = policyVerdict(current, policy);
    expect(verdict.level).toBe(level);
    if (level !== 'none') expect(verdict.targetVersion).toBe(target);
  });

  it('uses its own message and the home page unless the policy names a web address', () => {
    expect(policyVerdict('1.0.0', { minVersion: '2.0.0' })).toMatchObject({ message: DEFAULT_UPDATE_MESSAGE, downloadUrl: MAKER_HOME_PAGE });
    expect(policyVerdict('1.0.0', { minVersion: '2.0.0', message: 'Go', downloadUrl: 'https://get.test/x' })).toMatchObject({
      message: 'Go',
      downloadUrl: 'https://get.test/x',
    });
    expect(policyVerdict('1.0.0', { minVersion: '2.0.0', downloadUrl: 'file:///etc/passwd' }).downloadUrl).toBe(MAKER_HOME_PAGE);
  });
});

describe('feedback rules', () => {
  it.each([
    ['', 'empty'],
    ['  ', 'empty'],
    [' A@Example.COM ', 'valid'],
    ['a@example', 'invalid'],
    ['a b@example.com', 'invalid'],
    ['a@@example.com', 'invalid'],
    [`${'a'.repeat(310)}@example.com`, 'invalid'],
  ])('address %j is %s', (email, state) => {
    expect(emailState(email)).toBe(state);
  });

  it.each([
    ['ab', '', false, false],
    [' abc ', '', false, true],
    ['abc', 'me@example', false, false],
    ['abc', 'me@example.com', false, true],
    ['abc', '', true, false],
  ])('message %j with address %j (sending %s) can be sent: %s', (message, email, sending, expected) => {
    expect(canSendFeedback(message, email, sending)).toBe(expected);
  });
});

describe('web service address', () => {
  it.each([
    ['https://maker.test/', 'https://maker.test'],
    [' https://maker.test:8443/base/?x=1 ', 'https://maker.test:8443/base'],
    ['http://127.0.0.1:9', 'http://127.0.0.1:9'],
    ['http://localhost:9/', 'http://localhost:9'],
    ['https://user:pw@maker.test', null],
    ['http://maker.test', null],
    ['ftp://maker.test', null],
    ['not an address', null],
  ])('%j is used as %j', (address, base) => {
    expect(usableServiceAddress(address)).toBe(base);
  });
});
