// file.test.mjs - the page stands alone: it asks for nothing beyond its own
// file, its policy allows nothing else and holds, user text never becomes
// markup, and the drawing it saves opens as an SVG file.

import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { openPage, readDrawing, savedSvg, shared, typeLine } from './harness.mjs';
import { byName } from './lines.mjs';

const held = shared();
let downloads;
before(() => {
  downloads = mkdtempSync(join(tmpdir(), 'btree-saved-'));
});
after(() => {
  if (downloads) rmSync(downloads, { recursive: true, force: true });
});

test('the policy allows only the page\'s own script and style and the core', { timeout: 30000 }, async () => {
  const page = await openPage(held.browser);
  const policies = await page.$$eval('meta[http-equiv="Content-Security-Policy" i]', (m) => m.map((e) => e.content));
  assert.equal(policies.length, 1, 'one policy');
  const directives = Object.fromEntries(policies[0].split(';').map((d) => d.trim()).filter(Boolean)
    .map((d) => { const [name, ...sources] = d.split(/\s+/); return [name.toLowerCase(), sources]; }));
  assert.deepEqual(directives['default-src'], ["'none'"], 'default-src');
  const hash = /^'sha(256|384|512)-[A-Za-z0-9+/]+=*'$/;
  for (const [name, sources] of Object.entries(directives)) {
    for (const s of sources) {
      const allowed = s === "'none'" || hash.test(s) || (name === 'script-src' && s === "'wasm-unsafe-eval'");
      assert.ok(allowed, `${name} allows ${s}`);
    }
  }
  for (const name of ['script-src', 'style-src']) {
    assert.ok((directives[name] || []).some((s) => hash.test(s)), `${name} names the page's own by hash`);
  }
  await page.done();
});

test('the policy holds: a load from elsewhere is refused and seen', { timeout: 30000 }, async () => {
  // This shows the watch works: what the page itself would load from
  // elsewhere (a font, an image, a script) is caught the same way.
  const page = await openPage(held.browser);
  await page.evaluate(() => {
    const style = document.createElement('style');
    style.textContent = '@font-face { font-family: far; src: url(https://fonts.invalid/far.woff2); }';
    document.head.append(style);
    const img = new Image();
    img.src = 'https://images.invalid/x.png';
    document.body.append(img);
  });
  await new Promise((r) => setTimeout(r, 300));
  const problems = page.problems().join('\n');
  assert.match(problems, /policy violation: style-src/, 'the inline style was let in');
  assert.match(problems, /policy violation: img-src|request for https:\/\/images\.invalid/, 'the image was let in');
  await page.browserContext().close();
});

test('a session of use asks for nothing beyond the file', { timeout: 60000 }, async () => {
  const page = await openPage(held.browser, { hash: 'A(B(D,E),C(F))' });
  for (const text of ['A(B(,C)D)', '\u6811(\u6839,\u53F6)', 'A( ,B)', `A${'(B)'.repeat(40)}`, '\u{1F600}', '']) {
    await typeLine(page, text);
  }
  await typeLine(page, 'A(B(D,E),C(F))');
  for (const order of ['pre', 'in', 'post']) {
    await page.click(`#step-${order}`);
    await page.click(`#play-${order}`);
  }
  await new Promise((r) => setTimeout(r, 1500));
  await page.done();
});

test('markup typed stays text', { timeout: 30000 }, async () => {
  const page = await openPage(held.browser);
  const before = await page.evaluate(() => document.querySelectorAll('img, script, iframe, object, embed, b').length);
  // As typed, spelled out by a traversal, and in the part of a long line
  // that is cut off and shown as not read; each shows as the text it is.
  const cases = [
    { text: '<img src=x onerror=alert(1)>', where: '#report', shows: '<' },
    { text: byName('markup in a traversal').text, where: '#report', shows: '<img src=x onerror=alert&#40;1&#41;>' },
    { text: `A${'(B)'.repeat(33)}<img src=x onerror=alert(2)><b>`, where: '#cut', shows: '<img src=x onerror=alert(2)><b>' },
  ];
  for (const { text, where, shows } of cases) {
    await typeLine(page, text);
    const counted = await page.evaluate(() => document.querySelectorAll('img, script, iframe, object, embed, b').length);
    assert.equal(counted, before, `${text} made elements`);
    assert.equal(await page.$$eval('[onerror], [onload]', (e) => e.length), 0, `${text} made a handler`);
    const shown = await page.$eval(where, (e) => e.textContent);
    assert.ok(shown.includes(shows), `${where} does not show ${shows} as text: ${shown}`);
  }
  await new Promise((r) => setTimeout(r, 300));
  await page.done();
});

test('the saved drawing opens as an SVG file', { timeout: 30000 }, async () => {
  const page = await openPage(held.browser, { downloads });
  await typeLine(page, 'A(B(D,E),C(F))');
  const drawn = await readDrawing(page);
  await page.click('#save-svg');
  const saved = await savedSvg(downloads);
  assert.ok(saved, `nothing ending in .svg was saved (${readdirSync(downloads).join(', ') || 'nothing'})`);
  await page.done();

  const file = join(downloads, saved);
  assert.match(readFileSync(file, 'utf8'), /^(<\?xml[^>]*\?>\s*)?<svg[\s>]/, 'the file starts as an SVG document');
  // Opened on its own, as a browser opens a file: it parses, and holds the
  // drawing's nodes with their values and its links.
  const context = await held.browser.createBrowserContext();
  const view = await context.newPage();
  const requests = [];
  view.on('request', (r) => { if (!r.url().startsWith('file:')) requests.push(r.url()); });
  await view.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 10000 });
  const opened = await view.evaluate(() => ({
    root: `${document.documentElement.namespaceURI} ${document.documentElement.localName}`,
    errors: document.getElementsByTagName('parsererror').length,
    circles: document.querySelectorAll('circle').length,
    lines: document.querySelectorAll('line').length,
    text: document.documentElement.textContent.replace(/\s+/g, ''),
    width: document.documentElement.getBoundingClientRect().width,
  }));
  await context.close();
  assert.equal(opened.errors, 0, 'the file does not parse');
  assert.equal(opened.root, 'http://www.w3.org/2000/svg svg');
  assert.equal(opened.circles, drawn.nodes.length);
  assert.ok(opened.lines >= drawn.links.length, 'links are missing');
  for (const letter of 'ABCDEF') assert.ok(opened.text.includes(letter), `value ${letter} is missing`);
  assert.ok(opened.width > 0, 'the drawing has no size');
  assert.deepEqual(requests, [], 'the file asks for more');
});
