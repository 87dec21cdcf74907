// The hashes a content security policy names the built page's scripts by, made once by the front
// end's build and written beside the page as page-policy.json:
//
//   {"scripts": {"/assets/index-<hash>.js": "'sha256-…'", …},                  every script file of the build
//    "pages": {"/index.html": [{"kind": "style", "hash": "'sha256-…'"}, …]},    inline elements, in document order
//    "webEditionPolicy": "default-src 'self'; …"}
//
// The app's asset table takes the hashes from it for the window's page (tools/embed_assets.cpp), and
// whatever serves the build as the browser edition sends `webEditionPolicy` (scripts/serve-web).
//
//   node build/page-policy.mjs <built folder>    writes the folder's page-policy.json
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const PAGE_POLICY_FILE = 'page-policy.json';

/** @typedef {{ kind: 'script' | 'style', hash: string }} InlineHash */
/** @typedef {{ scripts: Record<string, string>, pages: Record<string, InlineHash[]>, webEditionPolicy: string }} PagePolicy */

/**
 * The policy's name for these exact bytes: "'sha256-<base64 of the digest>'".
 * @param {string | Buffer} bytes
 */
export function scriptHash(bytes) {
  return `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
}

const ELEMENT_END = /[\s/>]/;

/**
 * The inline <script> (those without a src attribute) and <style> elements of a page, hashed over
 * their exact text as the browser checks it. Comments are skipped, so a commented-out element is
 * not hashed.
 * @param {string} html
 * @returns {InlineHash[]}
 */
export function inlineElementHashes(html) {
  const lower = html.toLowerCase();
  /** @type {InlineHash[]} */
  const out = [];
  let at = 0;
  while (at < lower.length) {
    const open = lower.indexOf('<', at);
    if (open < 0) break;
    if (lower.startsWith('<!--', open)) {
      const end = lower.indexOf('-->', open + 4);
      if (end < 0) break;
      at = end + 3;
      continue;
    }
    /** @type {InlineHash['kind'] | null} */
    const kind = lower.startsWith('<script', open) ? 'script' : lower.startsWith('<style', open) ? 'style' : null;
    const nameEnd = open + 1 + (kind?.length ?? 0);
    if (!kind || nameEnd >= lower.length || !ELEMENT_END.test(lower[nameEnd])) {
      at = open + 1;
      continue;
    }
    const tagEnd = lower.indexOf('>', nameEnd);
    if (tagEnd < 0) break;
    const close = `</${kind}`;
    const bodyEnd = lower.indexOf(close, tagEnd + 1);
    if (bodyEnd < 0) break;
    const external = kind === 'script' && /\ssrc=/.test(lower.slice(nameEnd, tagEnd));
    if (!external) out.push({ kind, hash: scriptHash(html.slice(tagEnd + 1, bodyEnd)) });
    at = bodyEnd + close.length;
  }
  return out;
}

// This computer in the forms a page names it; any port. A browser's policy has no form for an IPv6
// address ("[::1]" is an invalid source to Chromium), so this computer is named by its IPv4 address
// and name only.
const LOOPBACK = ['http://127.0.0.1:*', 'http://localhost:*', 'ws://127.0.0.1:*', 'ws://localhost:*'];

/**
 * The policy of the page served as the browser edition, on an origin of its own: only the build's
 * scripts and the page's inline elements by their hashes; connections to its own origin (the web
 * service's routes, a broker that serves the page), https and wss (model providers, a broker
 * elsewhere) and this computer (a local model endpoint or broker); never framed by another page.
 * @param {readonly string[]} scripts
 * @param {readonly InlineHash[]} inline
 */
export function webEditionPolicy(scripts, inline) {
  /** @param {InlineHash['kind']} kind */
  const of = (kind) => inline.filter((entry) => entry.kind === kind).map((entry) => entry.hash);
  return [
    "default-src 'self'",
    ["script-src 'self' 'wasm-unsafe-eval'", ...of('script'), ...scripts].join(' '),
    ["style-src 'self'", ...of('style')].join(' '),
    "img-src 'self' data: blob:",
    "media-src 'self' data: blob:",
    "font-src 'self' data:",
    ["connect-src 'self' https: wss:", ...LOOPBACK].join(' '),
    "worker-src 'self' blob:",
    "frame-src 'self' blob:",
    "object-src 'none'",
    "base-uri 'self'",
    "form-action 'self'",
    "frame-ancestors 'none'",
  ].join('; ');
}

/**
 * The files below `root` as request paths ("/assets/index-<hash>.js"), sorted.
 * @param {string} root
 * @param {string} [folder]
 * @returns {string[]}
 */
function filesBelow(root, folder = root) {
  /** @type {string[]} */
  const files = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const full = join(folder, entry.name);
    if (entry.isDirectory()) files.push(...filesBelow(root, full));
    else if (entry.isFile()) files.push(`/${relative(root, full).split(sep).join('/')}`);
  }
  return folder === root ? files.sort() : files;
}

/**
 * The policy file's content for a built folder, from the bytes as they were written.
 * @param {string} dist
 * @returns {PagePolicy}
 */
export function pagePolicyOf(dist) {
  /** @type {Record<string, string>} */
  const scripts = {};
  /** @type {Record<string, InlineHash[]>} */
  const pages = {};
  for (const file of filesBelow(dist)) {
    if (file.endsWith('.js')) scripts[file] = scriptHash(readFileSync(join(dist, file)));
    else if (file.endsWith('.html')) pages[file] = inlineElementHashes(readFileSync(join(dist, file), 'utf8'));
  }
  return { scripts, pages, webEditionPolicy: webEditionPolicy(Object.values(scripts), pages['/index.html'] ?? []) };
}

/** @param {string} dist */
export function writePagePolicy(dist) {
  writeFileSync(join(dist, PAGE_POLICY_FILE), `${JSON.stringify(pagePolicyOf(dist), null, 1)}\n`);
}

/**
 * The build's step: writes page-policy.json into the build folder once every file of the build is written.
 * @returns {import('vite').Plugin}
 */
export function pagePolicyFile() {
  let outDir = 'dist';
  return {
    name: 'quorvex-page-policy',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    closeBundle() {
      writePagePolicy(outDir);
    },
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    process.stderr.write('usage: node build/page-policy.mjs <built folder>\n');
    process.exit(2);
  }
  writePagePolicy(resolve(process.argv[2]));
}
