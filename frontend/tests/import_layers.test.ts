// @vitest-environment node
// The import-direction check, run as scripts/test runs it: on this front end,
// and on small trees made for each rule it holds.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const checker = resolve(__dirname, '../../scripts/check-frontend-imports');
const made: string[] = [];

function check(frontend: string): { status: number | null; out: string } {
  const run = spawnSync(process.execPath, [checker, frontend], { cwd: frontend, encoding: 'utf8' });
  return { status: run.status, out: run.stdout + run.stderr };
}

/** A front end of the given table and src/ files. */
function tree(table: string, files: Record<string, string>): string {
  const root = mkdtempSync(join(tmpdir(), 'import-layers-'));
  made.push(root);
  writeFileSync(join(root, 'import-layers.txt'), table);
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(dirname(join(root, 'src', name)), { recursive: true });
    writeFileSync(join(root, 'src', name), text);
  }
  return root;
}

afterEach(() => {
  for (const root of made.splice(0)) rmSync(root, { recursive: true, force: true });
});

const TABLE = '# bottom-up\ncore:\nstore: core\nservice: store\nviews/common: core\nviews/area: views/common service\nviews/area/inner: views/common\n';

describe('the import-direction check', () => {
  it('passes on this front end', () => {
    const run = check(resolve(__dirname, '..'));
    expect(run.out).toBe('frontend imports: ok\n');
    expect(run.status).toBe(0);
  });

  it.each([
    ['a downward import', 'store/a.ts', "import { x } from '../core/x';\n"],
    ['a folder reached through the folders it declares', 'service/a.ts', "import { x } from '../core/x';\n"],
    ['an import inside its own folder', 'core/y.ts', "export { x } from './x';\n"],
    ['a subfolder of an undeclared subfolder', 'views/area/deep/a.tsx', "import { b } from '../../../service/b';\n"],
    ['the entry importing any folder', 'main.tsx', "import { v } from './views/area/v';\nimport './views/area/inner/w';\n"],
    ['a file outside src/', 'core/z.ts', "import page from '../../index.html?raw';\n"],
    ['a comment naming an upward module', 'core/w.ts', "// import { v } from '../views/area/v';\n"],
  ])('allows %s', (_name, file, text) => {
    const root = tree(TABLE, { 'core/x.ts': 'export const x = 1;\n', 'service/b.ts': '', 'views/area/v.tsx': '', 'views/area/inner/w.ts': '', [file]: text });
    expect(check(root)).toEqual({ status: 0, out: 'frontend imports: ok\n' });
  });

  it.each([
    ['an upward import', 'core/a.ts', "import { s } from '../store/s';\n", 'src/core/a.ts:1: core may not import store'],
    ['a re-export from above', 'store/a.ts', "export * from '../service/b';\n", 'src/store/a.ts:1: store may not import service'],
    ['a dynamic import from above', 'store/a.ts', "const v = () => import('../views/area/v');\n", 'src/store/a.ts:1: store may not import views/area'],
    ['a side-effect import from above', 'core/a.ts', "import '../views/area/v';\n", 'src/core/a.ts:1: core may not import views/area'],
    ['an import written over lines', 'core/a.ts', "import {\n  s,\n} from '../store/s';\n", 'src/core/a.ts:3: core may not import store'],
    ['a sideways import between areas', 'views/common/a.ts', "import { v } from '../area/v';\n", 'src/views/common/a.ts:1: views/common may not import views/area'],
    ['a subfolder reaching past what it declares', 'views/area/inner/a.ts', "import { b } from '../../../service/b';\n", 'src/views/area/inner/a.ts:1: views/area/inner may not import service'],
    ['a file in an undeclared folder', 'extra/index.ts', '', 'src/extra/index.ts: its folder extra is not declared'],
    ['an import of the entry files', 'service/a.ts', "import { App } from '../App';\n", "src/service/a.ts:1: service may not import the page's entry files"],
  ])('refuses %s', (_name, file, text, problem) => {
    const root = tree(TABLE, { 'store/s.ts': '', 'service/b.ts': '', 'views/area/v.tsx': '', 'App.tsx': '', [file]: text });
    const run = check(root);
    expect(run.status).toBe(1);
    expect(run.out.trim().split('\n')).toEqual([expect.stringContaining(problem)]);
  });

  it('names an undeclared folder that a declared one imports', () => {
    const root = tree(TABLE, { 'extra/index.ts': '', 'service/a.ts': "import { e } from '../extra';\n" });
    expect(check(root).out.trim().split('\n')).toEqual([
      'src/extra/index.ts: its folder extra is not declared in import-layers.txt',
      "src/service/a.ts:1: service imports extra, which is not declared ('../extra')",
    ]);
  });

  it('prints every forbidden import at once', () => {
    const root = tree(TABLE, { 'store/s.ts': "import '../service/b';\n", 'core/a.ts': "import '../store/s';\n", 'service/b.ts': '' });
    expect(check(root).out.trim().split('\n')).toEqual([
      "src/core/a.ts:1: core may not import store ('../store/s')",
      "src/store/s.ts:1: store may not import service ('../service/b')",
    ]);
  });

  it.each([
    ['a folder naming one declared after it', 'a: b\nb:\n', 'import-layers.txt:1: a imports b, which is not declared before it'],
    ['a folder declared twice', 'a:\na:\n', 'import-layers.txt:2: a is declared twice'],
    ['a line without its colon', 'a b\n', 'import-layers.txt:1: expected "folder: folders it imports"'],
  ])('refuses a table with %s', (_name, table, problem) => {
    const run = check(tree(table, { 'a/x.ts': '' }));
    expect(run.status).toBe(1);
    expect(run.out).toContain(problem);
  });
});
