// puppeteer-core doing the agent browser bench's page work once, on the system's chromium:
// launch, open the page and wait for its load, take the accessibility snapshot, click the
// button the snapshot names, take a JPEG screenshot of the viewport, close the browser.
//
//   node drive_agent_work.mjs <page url> <button name> <screenshot path> [chromium=/usr/bin/chromium]
//
// Prints one JSON line: wall milliseconds of each step, the process's CPU seconds over the work
// (module loading excluded) and over its whole life, and what the steps found.
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import puppeteer from 'puppeteer-core';

const [url, buttonName, screenshotPath, executablePath = '/usr/bin/chromium'] =
  process.argv.slice(2);
if (!url || !buttonName || !screenshotPath) {
  console.error('usage: node drive_agent_work.mjs <page url> <button name> <screenshot path> [chromium]');
  process.exit(2);
}

const cpuSeconds = (usage) => (usage.user + usage.system) / 1e6;

function findNode(node, role, name) {
  if (node.role === role && node.name === name) return node;
  for (const child of node.children ?? []) {
    const found = findNode(child, role, name);
    if (found) return found;
  }
  return null;
}

const profile = mkdtempSync(join(tmpdir(), 'quorvex-puppeteer-bench-'));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
// Wall and CPU milliseconds of each step: {"launch": [wall, cpu], ...}.
const steps = {};
let mark = performance.now();
let cpuMark = process.cpuUsage();
const step = (name) => {
  const now = performance.now();
  steps[name] = [now - mark, cpuSeconds(process.cpuUsage(cpuMark)) * 1000];
  mark = now;
  cpuMark = process.cpuUsage();
};

const cpuBefore = process.cpuUsage();
const wallBefore = performance.now();
mark = wallBefore;
cpuMark = cpuBefore;

const browser = await puppeteer.launch({
  executablePath,
  headless: true,
  args,
  userDataDir: profile,
  defaultViewport: null, // the browser's own window size, as the agent browser uses it
});
const page = await browser.newPage();
step('launch');

await page.goto(url, { waitUntil: 'load' });
step('open');

const snapshot = await page.accessibility.snapshot();
step('snapshot');
const count = (node) => 1 + (node.children ?? []).reduce((sum, child) => sum + count(child), 0);
const axNodes = snapshot ? count(snapshot) : 0;
const node = snapshot ? findNode(snapshot, 'button', buttonName) : null;
const button = node ? await node.elementHandle() : null;
if (!button) {
  console.error(`no button named ${buttonName} in the snapshot`);
  process.exit(1);
}
await button.click();
step('click');

await page.screenshot({ type: 'jpeg', quality: 80, path: screenshotPath });
step('screenshot');

await browser.close();
step('close');

const wallMs = performance.now() - wallBefore;
const workCpu = cpuSeconds(process.cpuUsage(cpuBefore));
rmSync(profile, { recursive: true, force: true });
console.log(
  JSON.stringify({
    side: 'puppeteer-core',
    steps,
    wallMs,
    cpuSeconds: workCpu,
    processCpuSeconds: cpuSeconds(process.cpuUsage()),
    axNodes,
    screenshotBytes: statSync(screenshotPath).size,
  }),
);
