// web.mjs - how fast the page is in headless Chromium: the time from a
// keystroke to the report and drawing it updates, shown (the next frame
// painted), for three lines; the time from opening the page to its being
// ready; and the file's size. See bench/README.md.
//
//   node bench/web.mjs [page]      (default build/web/btree.html)
//
// ROUNDS (default 50) keystrokes are timed per line, READY_RUNS (default 20)
// openings; BTREE_BROWSER names the browser as for the tests. It uses the
// page tests' modules: run `npm ci` in tests/web first.

import { statSync } from 'node:fs';
import { resolve } from 'node:path';
import { launch, openPage, typeLine } from '../tests/web/harness.mjs';
import { fifty } from '../tests/web/lines.mjs';

const page = resolve(process.argv[2] || process.env.BTREE_PAGE || 'build/web/btree.html');
process.env.BTREE_PAGE = page;
const rounds = Number(process.env.ROUNDS || 50);
const readyRuns = Number(process.env.READY_RUNS || 20);

// The key timed is the line's last value, typed where it stands: in the
// example before the closing parentheses (`back` keys from the end).
const lines = {
  'the example': { line: 'A(B(D,E),C(F))', back: 2 },
  'widest, 50 nodes in 26 rows': { line: fifty.widest, back: 0 },
  'tallest, a chain of 50': { line: fifty.tallest, back: 0 },
};

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p90: at(0.9), max: sorted[sorted.length - 1] };
};
const ms = (v) => `${v.toFixed(2)} ms`;

// Times one keystroke from its keydown: to the report and the drawing both
// changed (the page's own work), and to the first frame painted after that.
async function timeKey(tab, key) {
  await tab.evaluate(() => {
    const field = document.querySelector('#line');
    const report = document.querySelector('#report');
    const svg = document.querySelector('svg#tree');
    const before = { report: report.textContent, nodes: svg.querySelectorAll('g.node').length };
    window.timed = new Promise((done) => {
      field.addEventListener('keydown', (down) => {
        const observer = new MutationObserver(() => {
          if (report.textContent === before.report || svg.querySelectorAll('g.node').length === before.nodes) return;
          observer.disconnect();
          const updated = performance.now() - down.timeStamp;
          // A message posted from the next animation frame arrives after
          // that frame is painted.
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => done({ updated, painted: performance.now() - down.timeStamp });
            channel.port2.postMessage(0);
          });
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      }, { once: true });
    });
  });
  await tab.keyboard.press(key);
  return tab.evaluate(() => window.timed);
}

const browser = await launch();
try {
  const size = statSync(page).size;
  const results = [];

  const ready = [];
  for (let i = 0; i < readyRuns; i += 1) {
    const context = await browser.createBrowserContext();
    const tab = await context.newPage();
    await tab.evaluateOnNewDocument(() => {
      // Before the page's own script: the document has no element yet.
      new MutationObserver((_, observer) => {
        if (document.documentElement?.dataset.ready === '1') {
          window.readyAt = performance.now();
          observer.disconnect();
        }
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
    });
    await tab.goto(`file://${page}`, { waitUntil: 'load' });
    await tab.waitForFunction(() => window.readyAt !== undefined, { timeout: 10000 });
    ready.push(await tab.evaluate(() => window.readyAt));
    await context.close();
  }

  const tab = await openPage(browser, { viewport: { width: 1280, height: 800 } });
  for (const [name, { line, back }] of Object.entries(lines)) {
    await typeLine(tab, line);
    for (let i = 0; i < back; i += 1) await tab.keyboard.press('ArrowLeft');
    const key = line[line.length - 1 - back];
    const times = [];
    for (let i = 0; i < rounds; i += 1) {
      await timeKey(tab, 'Backspace');
      times.push(await timeKey(tab, key));
    }
    const value = await tab.$eval('#line', (f) => f.value);
    if (value !== line) throw new Error(`the field holds ${value} after the rounds, not ${line}`);
    const label = `${name} (${Buffer.byteLength(line)} bytes)`;
    results.push([`keystroke to report and drawing updated: ${label}`, stats(times.map((t) => t.updated))]);
    results.push([`keystroke to the next frame painted: ${label}`, stats(times.map((t) => t.painted))]);
  }
  tab.clean();

  const version = await browser.version();
  console.log(`${page}: ${size} bytes (${(size / 1024).toFixed(1)} KiB); ${version}`);
  console.log(`${rounds} keystrokes a line, ${readyRuns} openings\n`);
  console.log('| measure | median | 90th percentile | max |');
  console.log('|---|---|---|---|');
  for (const [name, s] of [['open to ready', stats(ready)], ...results]) {
    console.log(`| ${name} | ${ms(s.median)} | ${ms(s.p90)} | ${ms(s.max)} |`);
  }
} finally {
  await browser.close();
}
