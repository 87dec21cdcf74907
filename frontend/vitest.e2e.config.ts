import { defineConfig } from 'vitest/config';

// End-to-end tests: the real built application driven through WebKitWebDriver
// (scripts/test runs them under a private display, through CTest).
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
