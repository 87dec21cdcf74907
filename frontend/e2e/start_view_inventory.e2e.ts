// What the start view's page holds once the window is idle (bench/run-start-view-inventory):
// the real app started under WebKitWebDriver on a fresh data home, painting as the window-start
// bench starts it. It counts the document (elements, SVG elements and text nodes, by subtree),
// the subtrees mounted but not shown (display:none, visibility:hidden, zero-size, off-screen),
// the style sheets' rules, the font faces loaded, React's tree (fibers, function components,
// hooks) and the timers and animation frames the idle page asks for. The figures land in
// build/e2e-screenshots/start-view-inventory.json. Runs only as the benchmark.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { appBinary, artefactsDir, freshDataHome, removeDataHome, startApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const BENCH = process.env.QUORVEX_E2E_BENCH === '1';
const IDLE_MS = Number(process.env.QUORVEX_WINDOW_START_IDLE_MS ?? '4000');
/** How long the idle page is watched for the timers and frames it asks for. */
const WATCH_MS = 3000;

interface Counts {
  elements: number;
  svgElements: number;
  textNodes: number;
}

interface Inventory {
  document: Counts;
  subtrees: ({ depth: number; subtree: string } & Counts)[];
  notShown: ({ subtree: string; reason: string } & Counts)[];
  styleSheets: number;
  styleRules: number;
  fontFaceRules: number;
  fontsLoaded: string[];
  react: { fibers: number; functionComponents: number; hostComponents: number; hooks: number };
  idle: { timeouts: number; intervals: number; animationFrames: number; animations: number };
}

// Runs in the page: the counts above. Subtrees of at least `SUBTREE_MIN` elements are listed
// down to `SUBTREE_DEPTH` below the body; a subtree not shown is counted once, at its top.
const INVENTORY_SCRIPT = String.raw`
const watchMs = arguments[0];
const done = arguments[arguments.length - 1];
const SUBTREE_MIN = 10, SUBTREE_DEPTH = 8;
const name = (el) => {
  let text = el.tagName.toLowerCase();
  if (el.id) text += '#' + el.id;
  const testId = el.getAttribute('data-testid');
  if (testId) text += '[' + testId + ']';
  const classes = (el.getAttribute('class') || '').trim().split(/\s+/).filter(Boolean).slice(0, 2);
  if (classes.length) text += '.' + classes.join('.');
  return text;
};
const count = (root) => {
  const counts = { elements: 0, svgElements: 0, textNodes: 0 };
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.currentNode; node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) counts.textNodes += 1;
    else {
      counts.elements += 1;
      if (node instanceof SVGElement) counts.svgElements += 1;
    }
  }
  return counts;
};
const notShownReason = (el) => {
  const style = getComputedStyle(el);
  if (style.display === 'none') return 'display:none';
  if (style.visibility === 'hidden') return 'visibility:hidden';
  const box = el.getBoundingClientRect();
  if (box.width === 0 && box.height === 0) return el instanceof SVGElement ? '' : 'zero-size';
  if (box.right <= 0 || box.bottom <= 0 || box.left >= innerWidth || box.top >= innerHeight) return 'off-screen';
  return '';
};
const notShown = [];
const walkShown = (el, path) => {
  const reason = notShownReason(el);
  if (reason) {
    notShown.push({ subtree: path, reason, ...count(el) });
    return;
  }
  for (const child of el.children) walkShown(child, path + ' > ' + name(child));
};
walkShown(document.body, 'body');
const subtrees = [];
const walkSubtrees = (el, depth, path) => {
  subtrees.push({ depth, subtree: path, ...count(el) });
  if (depth >= SUBTREE_DEPTH) return;
  for (const child of el.children) if (count(child).elements >= SUBTREE_MIN) walkSubtrees(child, depth + 1, path + ' > ' + name(child));
};
walkSubtrees(document.body, 0, 'body');
let styleRules = 0, fontFaceRules = 0;
const rulesOf = (list) => {
  for (const rule of list) {
    styleRules += 1;
    if (rule instanceof CSSFontFaceRule) fontFaceRules += 1;
    if (rule.cssRules) rulesOf(rule.cssRules);
  }
};
for (const sheet of document.styleSheets) {
  try { rulesOf(sheet.cssRules); } catch (error) { /* a sheet of another origin: not counted */ }
}
const react = { fibers: 0, functionComponents: 0, hostComponents: 0, hooks: 0 };
const container = document.getElementById('root');
const rootKey = container && Object.keys(container).find((key) => key.startsWith('__reactContainer'));
const fibers = rootKey ? [container[rootKey]] : [];
while (fibers.length) {
  const fiber = fibers.pop();
  if (!fiber) continue;
  react.fibers += 1;
  if (typeof fiber.type === 'string') react.hostComponents += 1;
  if (typeof fiber.type === 'function') {
    react.functionComponents += 1;
    for (let hook = fiber.memoizedState; hook && typeof hook === 'object' && 'next' in hook; hook = hook.next) react.hooks += 1;
  }
  if (fiber.sibling) fibers.push(fiber.sibling);
  if (fiber.child) fibers.push(fiber.child);
}
const idle = { timeouts: 0, intervals: 0, animationFrames: 0, animations: document.getAnimations().length };
const watch = (method, key) => {
  const original = window[method];
  window[method] = function (...args) {
    idle[key] += 1;
    return original.apply(this, args);
  };
  return () => { window[method] = original; };
};
const unwatch = [watch('setTimeout', 'timeouts'), watch('setInterval', 'intervals'), watch('requestAnimationFrame', 'animationFrames')];
const fontsLoaded = [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family + ' ' + face.weight + ' ' + face.style);
setTimeout(() => {
  for (const restore of unwatch) restore();
  done(JSON.stringify({ document: count(document.documentElement), subtrees, notShown, styleSheets: document.styleSheets.length,
    styleRules, fontFaceRules, fontsLoaded, react, idle }));
}, watchMs);
`;

describe.skipIf(!BENCH)('what the idle start view holds', () => {
  it('counts the page after the start view', async () => {
    const home = freshDataHome();
    const running = await startApp(home, appBinary, { WEBKIT_DISABLE_COMPOSITING_MODE: '1' });
    try {
      await waitFor(
        'the start view drawn',
        () => running.session.execute<boolean>(`return performance.getEntriesByName('quorvex:start-view-painted').length > 0;`),
        30000,
      );
      await new Promise((resolve) => setTimeout(resolve, IDLE_MS));
      const inventory = JSON.parse(await running.session.executeAsync<string>(INVENTORY_SCRIPT, WATCH_MS)) as Inventory;
      const result = { binary: appBinary, idleMs: IDLE_MS, watchMs: WATCH_MS, ...inventory };
      writeFileSync(join(artefactsDir, 'start-view-inventory.json'), `${JSON.stringify(result, null, 2)}\n`);
      console.log(JSON.stringify({ ...result, subtrees: result.subtrees.filter((s) => s.depth <= 4) }, null, 2));
      expect(inventory.document.elements).toBeGreaterThan(0);
    } finally {
      await running.stop();
      removeDataHome(home);
    }
  }, 120000);
});
