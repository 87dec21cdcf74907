// The check that a core answer or payload holds no key its record does not name runs in tests and
// development builds only: a production bundle leaves it out, and with it the schema of every command's
// answer, which nothing else reads. Bundled here as the page's build bundles them, in both modes.
// @vitest-environment node
import { resolve } from 'node:path';
import { build, type Rollup } from 'vite';
import { describe, expect, it } from 'vitest';

const coreFolder = resolve(__dirname, '../../src/core');
const ENTRY = '\0key-check-entry';

// The readers the page's start takes from the core: its command door and a generated payload reader.
const entrySource = [
  `export { invokeCore } from ${JSON.stringify(`${coreFolder}/bridge.ts`)};`,
  `export { readHostTurnNotify, readFeedEnvelope } from ${JSON.stringify(`${coreFolder}/pageRecords.generated.ts`)};`,
].join('\n');

async function bundled(mode: 'production' | 'development'): Promise<string> {
  const output = (await build({
    configFile: false,
    logLevel: 'silent',
    mode,
    define: { 'import.meta.env.MODE': JSON.stringify(mode) },
    plugins: [
      {
        name: 'key-check-entry',
        resolveId: (id) => (id === ENTRY ? ENTRY : null),
        load: (id) => (id === ENTRY ? entrySource : null),
      },
    ],
    build: {
      write: false,
      minify: true,
      target: 'es2020',
      rollupOptions: { input: ENTRY, preserveEntrySignatures: 'exports-only' },
    },
  })) as Rollup.RollupOutput | Rollup.RollupOutput[];
  const outputs = Array.isArray(output) ? output : [output];
  return outputs
    .flatMap((one) => one.output)
    .map((file) => (file.type === 'chunk' ? file.code : ''))
    .join('\n');
}

describe('the key checks of the core records', () => {
  it.each([
    ['production', false],
    ['development', true],
  ] as const)('in a %s bundle: present %s', async (mode, present) => {
    const code = await bundled(mode);
    // The readers themselves stay in either mode.
    expect(code).toContain('assistantLiveId');
    // The check of a command's answer, its message and the answer schemas it reads.
    expect(code.includes('has a key its record does not name')).toBe(present);
    expect(code.includes('vantor_chat_lane_unseat_side')).toBe(present);
    expect(code.includes('vantor_roduzazed_snapshot')).toBe(present);
  });
});
