// Find in project in the real application: part of an identifier finds every
// file that holds it, each with its matching line (number and text), and no
// file that does not hold the text, however near its words are; Enter on a hit
// opens its file at the hit's line, scrolled to it and marked.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { freshDataHome, makeFolder, removeDataHome, startApp, type DataHome, type RunningApp } from './harness/app';
import { waitFor } from './harness/webdriver';

const CONTROL = '\uE009';
const ENTER = '\uE007';
const ARROW_DOWN = '\uE015';

let home: DataHome;
let app: RunningApp;

beforeAll(async () => {
  home = freshDataHome();
  const folder = makeFolder(home, 'shop', {
    'src/billing/invoice.ts': "import { round } from './round';\n\nexport const total_value_cents = round(4200);\n",
    'src/billing/round.ts': 'export const round = (n: number) => Math.round(n);\n',
    'src/totals.ts': 'const total = 1;\nexport const value = total;\n',
    'lib/ledger.rb': 'class Ledger\n  def sum\n    entries.sum(&:total_value_cents)\n  end\nend\n',
    'README.md': '# Shop\n\nTotals and values of the invoices.\n',
    'src/catalogue.ts': Array.from({ length: 160 }, (_, index) => (index === 117 ? 'export const saffron_price = 95;' : `export const item_${index + 1} = ${index};`)).join('\n') + '\n',
  });
  app = await startApp(home);
  await waitFor('the get-started stage', () => app.session.findByText('h2', 'Get started'));
  app.answerNextDialog(folder);
  await app.session.click((await app.session.findByText('button', 'Open Folder'))!);
});

afterEach(async (context) => {
  if (context.task.result?.state === 'fail' && app) {
    await app.screenshot('failure-project-find').catch(() => '');
    console.log('app log:', app.log().slice(-4000));
  }
});

afterAll(async () => {
  await app?.stop();
  if (home) removeDataHome(home);
});

const row = (path: string) => waitFor(`the row of ${path}`, () => app.session.find(`[role=treeitem][data-path="${path}"]`));
const activeTab = () =>
  app.session.execute<string | null>(`return document.querySelector('[data-testid=file-tab-view]')?.dataset.path ?? null;`);
// Each content hit as [name, line label, path, preview].
const contentRows = () =>
  app.session.execute<string[][]>(
    `return Array.from(document.querySelectorAll('[data-testid=project-find] .find-hit')).map((hit) =>
       ['.find-name', '.find-line', '.find-path', '.find-preview'].map((css) => hit.querySelector(css)?.textContent.trim() ?? ''));`,
  );

describe('find in project', () => {
  it('finds part of an identifier in the files that hold it, with their lines', { timeout: 120000 }, async () => {
    await app.session.type(await row('/README.md'), `${CONTROL}f${CONTROL}`);
    const input = await waitFor('project find', () => app.session.find('[data-testid=project-find] input'));
    await app.session.type(input, 'total_value');
    await waitFor('the name lane', () => app.session.findByText('.find-note', 'No files match "total_value"'));
    await waitFor('the content hits', async () => (await contentRows()).length > 0, 30000);
    expect(await contentRows()).toEqual([
      ['ledger.rb', 'L3', 'lib/ledger.rb', 'entries.sum(&:total_value_cents)'],
      ['invoice.ts', 'L3', 'src/billing/invoice.ts', 'export const total_value_cents = round(4200);'],
    ]);
    await app.screenshot('30-project-find-partial-identifier');

    // The second hit opens its file.
    await app.session.type(input, ARROW_DOWN + ENTER);
    await waitFor('the found file open', async () => (await activeTab()) === '/src/billing/invoice.ts');
    expect(await app.session.findAll('[data-testid=project-find]')).toHaveLength(0);
  });

  it('lists no file for a text no file holds', { timeout: 60000 }, async () => {
    // The tree header's find button opens it through this window event.
    await app.session.execute(`window.dispatchEvent(new Event('vantor:project-find-open'));`);
    const input = await waitFor('project find', () => app.session.find('[data-testid=project-find] input'));
    await app.session.type(input, 'total value');
    await waitFor('no content match', () => app.session.findByText('.find-note', 'No content matches "total value"'), 30000);
    expect(await contentRows()).toEqual([]);
  });

  it('opens a hit deep in a long file at its line, shown and marked', { timeout: 60000 }, async () => {
    await app.session.execute(`window.dispatchEvent(new Event('vantor:project-find-open'));`);
    const input = await waitFor('project find', () => app.session.find('[data-testid=project-find] input'));
    await app.session.type(input, 'saffron_pr');
    await waitFor('the hit', async () => (await contentRows()).some((hit) => hit[0] === 'catalogue.ts' && hit[1] === 'L118'), 30000);
    await app.session.type(input, ENTER);
    await waitFor('the file open', async () => (await activeTab()) === '/src/catalogue.ts');
    const shown = await waitFor('the line shown', () =>
      app.session.execute<{ line: string; inView: boolean } | null>(
        `const mark = document.querySelector('[data-testid=code-reveal]');
         const view = document.querySelector('[data-testid=file-tab-view]');
         if (!mark || !view) return null;
         const m = mark.getBoundingClientRect();
         const v = view.getBoundingClientRect();
         const inView = m.top >= v.top && m.bottom <= v.bottom && m.height > 0;
         return inView ? { line: mark.dataset.line, inView } : null;`,
      ),
    );
    expect(shown.line).toBe('118');
    // The band sits on the hit's own text, once it is highlighted too.
    await waitFor('the highlighted code', () => app.session.execute<boolean>(`return document.querySelector('.code-view')?.dataset.highlighted === 'true';`));
    const under = await app.session.execute<string>(
      `const m = document.querySelector('[data-testid=code-reveal]').getBoundingClientRect();
       const code = document.querySelector('.code-body pre:not(.code-gutter)');
       const lines = (code.querySelectorAll('.line').length ? [...code.querySelectorAll('.line')] : []);
       const hit = lines.find((line) => { const r = line.getBoundingClientRect(); return r.top < m.top + m.height / 2 && r.bottom > m.top + m.height / 2; });
       return hit ? hit.textContent : '';`,
    );
    expect(under).toContain('saffron_price');
    await app.screenshot('31-project-find-opens-at-line');
  });
});

