// The build's list of the page's script and inline element hashes, and the browser edition's
// policy made from it.
// @vitest-environment node
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

import { inlineElementHashes, pagePolicyOf, webEditionPolicy, writePagePolicy } from '../../build/page-policy.mjs';

const sha = (text: string) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

describe('the page hashes', () => {
  it('hashes the inline scripts and styles of a page over their exact text, and nothing else', () => {
    const boot = "\n      (function () { document.documentElement.classList.add('x'); })();\n    ";
    const second = 'var a = 1;';
    const style = '\n html { margin: 0 }\n';
    const page =
      `<!doctype html><html><head><STYLE>${style}</STYLE><script>${boot}</script><!-- <script>commented()</script> -->` +
      '<script type="module" crossorigin src="./assets/index-A.js"></script>' +
      `<script>${second}</script><scripts-not-a-tag></scripts-not-a-tag></head><body></body></html>`;
    expect(inlineElementHashes(page)).toEqual([
      { kind: 'style', hash: sha(style) },
      { kind: 'script', hash: sha(boot) },
      { kind: 'script', hash: sha(second) },
    ]);
  });

  it.each([
    ['no inline element', '<p>plain</p>', []],
    ['an unclosed comment hides the rest', '<!-- <script>a()</script>', []],
    ['an unclosed script is not hashed', '<script>a()', []],
    ['a script with a src after a newline', '<script\nsrc="x.js"></script>', []],
  ])('%s', (_name, page, hashes) => {
    expect(inlineElementHashes(page)).toEqual(hashes);
  });
});

describe('the browser edition policy', () => {
  const policy = webEditionPolicy(["'sha256-FILE1'", "'sha256-FILE2'"], [
    { kind: 'script', hash: "'sha256-BOOT'" },
    { kind: 'style', hash: "'sha256-STYLE'" },
  ]);
  const directives = new Map(policy.split('; ').map((directive) => [directive.split(' ')[0], directive.split(' ').slice(1).join(' ')]));

  it.each([
    ['default-src', "'self'"],
    ['script-src', "'self' 'wasm-unsafe-eval' 'sha256-BOOT' 'sha256-FILE1' 'sha256-FILE2'"],
    ['style-src', "'self' 'sha256-STYLE'"],
    ['img-src', "'self' data: blob:"],
    ['media-src', "'self' data: blob:"],
    ['font-src', "'self' data:"],
    ['connect-src', "'self' https: wss: http://127.0.0.1:* http://localhost:* ws://127.0.0.1:* ws://localhost:*"],
    ['worker-src', "'self' blob:"],
    ['frame-src', "'self' blob:"],
    ['object-src', "'none'"],
    ['base-uri', "'self'"],
    ['form-action', "'self'"],
    ['frame-ancestors', "'none'"],
  ])('%s allows %s', (name, sources) => {
    expect(directives.get(name)).toBe(sources);
  });

  it('allows no inline code, no eval and plain http only to this computer', () => {
    expect(directives.size).toBe(13);
    expect(policy).not.toContain('unsafe-inline');
    expect(policy).not.toContain("'unsafe-eval'");
    expect(policy).not.toMatch(/ (http|ws):(;| |$)|(^| )\*(;| |$)/);
  });
});

describe('the policy file of a built folder', () => {
  let folder = '';
  afterEach(() => rmSync(folder, { recursive: true, force: true }));

  it('names every script file and the inline elements of every page, and the policy lists them', () => {
    folder = mkdtempSync(join(tmpdir(), 'page-policy-'));
    const files: Record<string, string> = {
      'index.html': '<style>a{}</style><script>boot()</script><script type="module" src="./assets/index-A.js"></script>',
      'other/page.html': '<p>none</p>',
      'assets/index-A.js': 'export {};',
      'web/history-B.js': 'export const b = 1;',
      'assets/index-A.css': 'html{}',
    };
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(folder, path)), { recursive: true });
      writeFileSync(join(folder, path), text);
    }
    writePagePolicy(folder);
    const written = JSON.parse(readFileSync(join(folder, 'page-policy.json'), 'utf8'));
    expect(written).toEqual(pagePolicyOf(folder));
    expect(written.scripts).toEqual({ '/assets/index-A.js': sha('export {};'), '/web/history-B.js': sha('export const b = 1;') });
    expect(written.pages).toEqual({
      '/index.html': [
        { kind: 'style', hash: sha('a{}') },
        { kind: 'script', hash: sha('boot()') },
      ],
      '/other/page.html': [],
    });
    expect(written.webEditionPolicy).toBe(webEditionPolicy(Object.values(written.scripts), written.pages['/index.html']));
  });
});
