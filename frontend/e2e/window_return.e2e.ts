// What a user finds on coming back to the window: the code view numbers its
// lines, "Edit" puts the focus in the editor, and a disabled button looks disabled.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { connectEndpoint, openFolder } from './harness/chatSteps';
import { startScriptedProvider, type ScriptedProvider } from './harness/scriptedProvider';
import { waitFor } from './harness/webdriver';

const SHOP_PY = 'def total(prices):\n    return sum(prices)\n\n\ndef count(prices):\n    return len(prices)\n';

let home: DataHome;
let folder: string;
let provider: ScriptedProvider;
let app: RunningApp;

beforeAll(async () => {
  home = freshDataHome({ modelProvider: false });
  folder = makeFolder(home, 'shop', { 'shop.py': SHOP_PY, 'README.md': '# Shop\n' });
  provider = await startScriptedProvider(['scripted-coder']);
  app = await startApp(home);
  await openFolder(app, folder, 'shop');
  await connectEndpoint(app, provider, 'scripted-coder');
});

/** Keeps what the window shows; a screenshot the driver cannot take in time does not fail the check. */
async function shot(name: string): Promise<void> {
  await app.screenshot(name).catch((error) => console.log(`no screenshot ${name}: ${String(error)}`));
}

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot(`failure-window-return-${context.task.name.replace(/[^a-z0-9]+/gi, '-').slice(0, 40)}`).catch(() => '');
    console.log('app log:', app.log().slice(-5000));
  }
});

afterAll(async () => {
  await app?.stop();
  await provider?.close();
  if (home) removeDataHome(home);
});

/** The disabled buttons a person can see whose drawn opacity (their own and their ancestors') is near full. */
const brightDisabledButtons = `
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const drawnOpacity = (e) => { let o = 1; for (let n = e; n && n.nodeType === 1; n = n.parentElement) o *= Number(getComputedStyle(n).opacity); return o; };
  return Array.from(document.querySelectorAll('button:disabled'))
    .filter((b) => shown(b) && !b.classList.contains('tool-face') && drawnOpacity(b) > 0.7)
    .map((b) => (b.className || b.tagName) + ' "' + (b.getAttribute('aria-label') || b.textContent.trim()).slice(0, 40) + '"');`;

describe('the window as a user comes back to it', () => {
  it('numbers the lines of a file, focuses the editor on "Edit", and draws disabled buttons dimmed', { timeout: 120000 }, async () => {
    const session = app.session;

    await session.click(await waitFor('the row of shop.py', () => session.find('[role=treeitem][data-path="/shop.py"]')));
    await waitFor('the highlighted code view', () => session.execute<boolean>(`return document.querySelector('.code-view')?.dataset.highlighted === 'true';`));
    // One number a drawn line, each beside its line.
    const numbered = await session.execute<{ numbers: string[]; tops: number[]; lineTops: number[] } | null>(
      `const gutter = document.querySelector('.code-view [data-testid=code-line-numbers]');
       if (!gutter) return null;
       const tops = (node) => { const r = document.createRange(); r.selectNodeContents(node); return [...new Set([...r.getClientRects()].map((x) => Math.round(x.top)))]; };
       const lines = [...document.querySelectorAll('.code-view .code-highlighted .line')].filter((l) => l.textContent.trim() !== '' || l.nextElementSibling);
       return { numbers: gutter.textContent.split('\\n'), tops: tops(gutter), lineTops: lines.map((l) => Math.round(l.getBoundingClientRect().top)) };`,
    );
    // Soft checks: each of the three things here is told apart when it fails.
    expect.soft(numbered?.numbers).toEqual(['1', '2', '3', '4', '5', '6']);
    expect.soft(numbered?.tops.map((top, at) => Math.abs(top - (numbered?.lineTops[at] ?? -100)) <= 2)).toEqual(Array(6).fill(true));
    await shot('return-01-line-numbers');

    await session.click((await waitFor('the Edit button', () => session.findByText('.tab-view-buttons button', 'Edit')))!);
    await waitFor('the editor', () => session.find('.tab-editor-text'));
    const focused = await waitFor('the focus in the editor', async () => {
      const active = await session.execute<string>(`return document.activeElement?.className ?? '';`);
      return active.includes('tab-editor-text') ? active : null;
    }, 5000).catch(() => session.execute<string>(`return document.activeElement?.className || document.activeElement?.tagName || '';`));
    expect.soft(focused).toContain('tab-editor-text');
    await session.type(await session.find('.tab-editor-text'), '# ');
    await waitFor('the typed text', async () => (await session.execute<string>(`return document.querySelector('.tab-editor-text').value;`)).length === SHOP_PY.length + 2);
    await shot('return-02-editor-focused');

    // Saved, the Save button is disabled again; with the composer empty its Send button is too.
    await session.click((await session.findByText('.tab-view-buttons button', 'Save'))!);
    await waitFor('Save disabled', () => session.execute<boolean>(`return [...document.querySelectorAll('.tab-view-buttons button')].some((b) => b.textContent.trim() === 'Save' && b.disabled);`));
    await waitFor('a disabled Send', () => session.execute<boolean>(`return document.querySelector('[data-testid=composer-send]')?.disabled === true;`));
    expect.soft(await session.execute<string[]>(brightDisabledButtons)).toEqual([]);
    // The chat menu at the usual text size: "Actual Size" cannot be chosen, and looks it.
    await session.execute(`document.querySelector('[data-testid=desk-chat]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 300, clientY: 300 }));`);
    const actualSize = await waitFor('"Actual Size" in the chat menu', () =>
      session.execute(`return [...document.querySelectorAll('[role=menuitem]')].find((item) => item.firstElementChild?.textContent === 'Actual Size') ?? null;`),
    );
    expect(await session.execute<boolean>('return arguments[0].disabled;', actualSize)).toBe(true);
    expect(await session.execute<string[]>(brightDisabledButtons)).toEqual([]);
    await shot('return-03-disabled-buttons');
    await session.execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })); document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));`);
    await waitFor('the menu closed', async () => (await session.execute<number>(`return document.querySelectorAll('[role=menu]').length;`)) === 0, 5000);
  });
});
