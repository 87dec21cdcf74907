// puppeteer-core driving Debian's chromium (headless, never a downloaded browser) through the page
// work the agent browser bench times: open the page and wait for its load, take the accessibility
// snapshot, click the target button, take a JPEG screenshot, close the page.
//
//   node drive_page.mjs <page url> <iterations> [no-sandbox]
//
// Prints one JSON line: {"wall_ms": ..., "cpu_ms": ..., "nodes": ..., "clicks": ..., "jpeg_bytes": ...}
// for the timed work only (the browser's start is not timed).
import puppeteer from 'puppeteer-core';

const [url, iterationsText, sandbox] = process.argv.slice(2);
const iterations = Number(iterationsText || '5');
const args = ['--no-first-run', '--no-default-browser-check'];
if (sandbox === 'no-sandbox') args.push('--no-sandbox');

const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
const count = (node) => 1 + (node.children || []).reduce((sum, child) => sum + count(child), 0);
let nodes = 0;
let clicks = 0;
let jpegBytes = 0;
const cpuBefore = process.cpuUsage();
const wallBefore = process.hrtime.bigint();
for (let i = 0; i < iterations; i += 1) {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load' });
  const snapshot = await page.accessibility.snapshot({ interestingOnly: false });
  nodes = count(snapshot);
  await page.click('#target');
  clicks = await page.evaluate(() => window.clicks);
  const jpeg = await page.screenshot({ type: 'jpeg', quality: 80 });
  jpegBytes = jpeg.length;
  await page.close();
}
const wallMs = Number(process.hrtime.bigint() - wallBefore) / 1e6;
const cpu = process.cpuUsage(cpuBefore);
await browser.close();
console.log(JSON.stringify({ wall_ms: wallMs, cpu_ms: (cpu.user + cpu.system) / 1000, nodes, clicks, jpeg_bytes: jpegBytes }));
