// access.test.mjs - the page as everyone can use it: axe-core finds no
// violation in the light and the dark scheme, at a desktop's and a phone's
// width, with a tree lit, a line cut or refused; and the keyboard alone
// reaches every control, in a sensible order, and works it.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { openPage, readReport, savedSvg, shared, typeLine } from './harness.mjs';
import { fifty } from './lines.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const held = shared();

// The page's states a user meets, each set up on an open page.
const states = {
  'the example, a node lit': async (page) => {
    await typeLine(page, 'A(B(D,E),C(F))');
    await page.click('#step-in');
    await page.click('#step-in');
  },
  'a line cut at 99 bytes': (page) => typeLine(page, `A${'(B)'.repeat(40)}`),
  'a refused line': (page) => typeLine(page, 'A(\u{1F600})'),
  'the empty line': (page) => typeLine(page, ''),
};

const views = {
  'desktop, light': { viewport: { width: 1280, height: 800 }, colorScheme: 'light' },
  'phone, dark': { viewport: { width: 375, height: 667, isMobile: true, hasTouch: true }, colorScheme: 'dark' },
};

describe('axe-core', () => {
  for (const [viewName, view] of Object.entries(views)) {
    for (const [stateName, setUp] of Object.entries(states)) {
      test(`${viewName}: ${stateName}`, { timeout: 60000 }, async () => {
        const page = await openPage(held.browser, view);
        await setUp(page);
        // Run through the automation protocol, which the page's policy does
        // not govern: the page is tested as it ships.
        await page.evaluate(axeSource);
        const found = await page.evaluate(async () => {
          const results = await window.axe.run(document, { resultTypes: ['violations'] });
          return results.violations.map((v) => `${v.id} (${v.impact}): ${v.help}\n    `
            + v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`).join('\n    '));
        });
        assert.deepEqual(found, [], `violations:\n  ${found.join('\n  ')}`);
        const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(wide <= 0, `the page is ${wide} px wider than the window`);
        await page.done();
      });
    }
  }
});

// The most a 99-byte line holds, 50 nodes, as the widest and the tallest
// tree: the drawing opens at a legible size with its root in sight, and every
// node can be scrolled to within the drawing's box, whose page stays the
// window's width.
describe('50 nodes', () => {
  for (const [viewName, view] of Object.entries(views)) {
    for (const [treeName, line] of Object.entries(fifty)) {
      test(`${viewName}: the ${treeName}`, { timeout: 30000 }, async () => {
        const page = await openPage(held.browser, view);
        await typeLine(page, line);
        const seen = await page.evaluate(() => {
          const svg = document.querySelector('svg#tree');
          let box = svg.parentElement;
          while (box && !/(auto|scroll)/.test(getComputedStyle(box).overflowX + getComputedStyle(box).overflowY)) box = box.parentElement;
          const frame = (box || document.documentElement).getBoundingClientRect();
          const circles = [...svg.querySelectorAll('g.node circle')].map((c) => c.getBoundingClientRect());
          const labels = [...svg.querySelectorAll('g.node text')].filter((t) => t.textContent).map((t) => t.getBoundingClientRect().height);
          const root = svg.querySelector('g.node[data-node="0"] circle').getBoundingClientRect();
          const area = box ? { width: box.scrollWidth, height: box.scrollHeight, left: box.scrollLeft, top: box.scrollTop } : null;
          return {
            nodes: circles.length,
            smallest: Math.min(...circles.map((r) => r.width)),
            lowestLabel: Math.min(...labels),
            rootInSight: root.left >= frame.left && root.right <= frame.right && root.top >= frame.top && root.bottom <= frame.bottom,
            outside: area && circles.filter((r) => r.left - frame.left + area.left < 0 || r.right - frame.left + area.left > area.width
              || r.top - frame.top + area.top < 0 || r.bottom - frame.top + area.top > area.height).length,
            scrollable: Boolean(box),
            wider: document.documentElement.scrollWidth - window.innerWidth,
          };
        });
        assert.equal(seen.nodes, 50);
        assert.ok(seen.smallest >= 16, `a node is drawn ${seen.smallest.toFixed(1)} px wide`);
        assert.ok(seen.lowestLabel >= 9, `a value is drawn ${seen.lowestLabel.toFixed(1)} px high`);
        assert.ok(seen.rootInSight, 'the root is not in sight');
        assert.ok(seen.scrollable, 'the drawing is in no box that scrolls');
        assert.equal(seen.outside, 0, 'nodes lie beyond what the box scrolls to');
        assert.ok(seen.wider <= 0, `the page is ${seen.wider} px wider than the window`);
        await page.done();
      });
    }
  }
});

describe('keyboard alone', () => {
  // The field, the steppers, Reset, the zoom, the save, and the drawing's
  // box, which the arrow keys scroll.
  const controls = ['line', 'step-pre', 'play-pre', 'step-in', 'play-in', 'step-post', 'play-post', 'reset',
    'zoom-out', 'zoom-fit', 'zoom-in', 'save-svg', 'canvas'];
  const steppers = controls.slice(1, 7);

  test('Tab reaches the field first, then every control once', { timeout: 30000 }, async () => {
    const page = await openPage(held.browser, { hash: 'A(B(D,E),C(F))' });
    // From the top of the page, wherever it put the focus on opening.
    await page.evaluate(() => document.activeElement?.blur());
    const reached = [];
    const unseen = [];
    for (let i = 0; i < 30; i += 1) {
      await page.keyboard.press('Tab');
      const stop = await page.evaluate(() => {
        const e = document.activeElement;
        if (e === document.body) return null;
        const s = getComputedStyle(e);
        const shown = (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0) || s.boxShadow !== 'none';
        return { id: e.id || e.tagName, shown };
      });
      if (stop === null) continue;
      if (stop.id === reached[0]) break;
      reached.push(stop.id);
      if (!stop.shown) unseen.push(stop.id);
    }
    assert.equal(reached[0], 'line', 'the first stop is not the field');
    const ours = reached.filter((id) => controls.includes(id));
    assert.deepEqual([...ours].sort(), [...controls].sort(), `Tab stops: ${reached.join(', ')}`);
    // Each traversal's step comes before its play, and the three go in the
    // order the report lists them.
    assert.deepEqual(ours.filter((id) => steppers.includes(id)), steppers, `Tab stops: ${reached.join(', ')}`);
    assert.deepEqual(unseen, [], 'these stops show no focus');
    await page.done();
  });

  test('typing, then Enter and Space on the steppers', { timeout: 30000 }, async () => {
    const page = await openPage(held.browser);
    await page.keyboard.press('Tab');
    await page.keyboard.type('A(B,C)');
    assert.match((await readReport(page)).report, /:BAC\n/, 'typing did not reach the report');
    const current = () => page.$$eval('svg#tree g.node.current', (g) => g.map((e) => String.fromCharCode(parseInt(e.dataset.byte, 16))).join(''));
    await page.focus('#step-pre');
    await page.keyboard.press('Enter');
    assert.equal(await current(), 'A', 'Enter on the pre-order stepper');
    await page.keyboard.press('Space');
    assert.equal(await current(), 'B', 'Space on the pre-order stepper');
    await page.focus('#play-in');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => {
      const lit = document.querySelector('svg#tree g.node.current');
      return lit && lit.dataset.byte.toUpperCase() === '43';
    }, { timeout: 10000 });
    await page.done();
  });

  test('Enter on Fit, the zoom and Reset', { timeout: 30000 }, async () => {
    // At a phone's size, where Fit makes the chain of 50 smaller than the
    // smallest step of the zoom.
    const page = await openPage(held.browser, { hash: fifty.tallest, ...views['phone, dark'] });
    const view = () => page.evaluate(() => {
      const box = document.querySelector('#canvas');
      return {
        width: Number(document.querySelector('svg#tree').getAttribute('width')),
        fits: box.scrollWidth <= box.clientWidth && box.scrollHeight <= box.clientHeight,
        lit: document.querySelectorAll('.current, .visited').length,
      };
    });
    assert.equal((await view()).fits, false, 'the chain of 50 fits its box before Fit');
    await page.focus('#zoom-fit');
    await page.keyboard.press('Enter');
    const fitted = await view();
    assert.equal(fitted.fits, true, 'Fit leaves part of the drawing outside its box');
    await page.focus('#zoom-in');
    await page.keyboard.press('Enter');
    // A step of the zoom is a factor of 1.25 (to the pixel).
    const bigger = (await view()).width;
    assert.ok(Math.abs(bigger - fitted.width * 1.25) <= 1, `zoom in: ${fitted.width} px to ${bigger} px`);
    await page.focus('#zoom-out');
    await page.keyboard.press('Enter');
    const back = (await view()).width;
    assert.ok(Math.abs(back - fitted.width) <= 1, `zoom in and out: ${fitted.width} px to ${back} px`);
    await page.keyboard.press('Enter');
    const smaller = (await view()).width;
    assert.ok(smaller <= back, `zoom out makes the drawing larger: ${back} px to ${smaller} px`);
    await page.focus('#step-in');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    assert.equal((await view()).lit, 4, 'two steps light a node and a value, and mark one of each visited');
    await page.focus('#reset');
    await page.keyboard.press('Enter');
    assert.equal((await view()).lit, 0, 'Reset leaves something lit');
    assert.equal(await page.$eval('#step-status', (e) => e.textContent), '', 'Reset leaves the step said');
    await page.done();
  });

  test('Enter on the save control saves the drawing', { timeout: 30000 }, async () => {
    const downloads = mkdtempSync(join(tmpdir(), 'btree-saved-'));
    try {
      const page = await openPage(held.browser, { hash: 'A(B,C)', downloads });
      await page.focus('#save-svg');
      await page.keyboard.press('Enter');
      assert.ok(await savedSvg(downloads), 'Enter saved nothing');
      await page.done();
    } finally {
      rmSync(downloads, { recursive: true, force: true });
    }
  });
});
