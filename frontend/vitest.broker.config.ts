import type { UserConfig } from 'vite';

import base from './vite.config';

// Tests that talk to the core's test broker (build/quorvex-test-broker, or
// QUORVEX_TEST_BROKER): CTest runs them once the core is built.
const config = base as UserConfig & { test: Record<string, unknown> };
export default {
  ...config,
  test: { ...config.test, include: ['tests/**/*.broker.test.ts'], exclude: ['node_modules/**'] },
};
