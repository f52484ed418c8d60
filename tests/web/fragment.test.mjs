// fragment.test.mjs - the line is in the page's address: a link with it as
// the fragment opens that tree, and typing keeps the fragment up to date.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { consoleReport, openPage, readReport, shared, typeLine } from './harness.mjs';
import { byName } from './lines.mjs';

const held = shared();

const field = (page) => page.$eval('#line', (f) => f.value);
const fragment = (page) => page.evaluate(() => decodeURIComponent(window.location.hash.slice(1)));

// Lines whose bytes a fragment must carry as they are: the notation's own
// characters, a blank, Chinese, markup, and what an address gives a meaning
// (%, #, &, ?, +).
const cases = [
  byName('the example'),
  byName('a blank as a value'),
  byName('Chinese'),
  byName('markup'),
  { name: 'address characters', text: '%(#,&(?,+))', bytes: [...Buffer.from('%(#,&(?,+))')] },
];

for (const { name, text, bytes } of cases) {
  test(`${name}: typed, then opened from its address`, { timeout: 30000 }, async () => {
    const typed = await openPage(held.browser);
    await typeLine(typed, text);
    assert.equal(await fragment(typed), text, 'the fragment is not the line typed');
    const address = await typed.evaluate(() => window.location.hash.slice(1));
    await typed.done();

    const opened = await openPage(held.browser, { hash: address });
    assert.equal(await field(opened), text, 'the field does not hold the line of the address');
    assert.equal((await readReport(opened)).report, consoleReport(bytes).text);
    await opened.done();
  });
}

test('the empty line leaves no line in the address', { timeout: 30000 }, async () => {
  const page = await openPage(held.browser, { hash: encodeURIComponent('A(B)') });
  assert.equal(await field(page), 'A(B)');
  await typeLine(page, '');
  assert.equal(await fragment(page), '');
  await page.done();
});

test('a link written by hand opens its tree', { timeout: 30000 }, async () => {
  // As a teacher writes it, nothing encoded: not the example, which the
  // page shows when the address has no line.
  const { text, bytes } = byName('a value after a close, right');
  const page = await openPage(held.browser, { hash: text });
  assert.equal(await field(page), text);
  assert.equal((await readReport(page)).report, consoleReport(bytes).text);
  await page.done();
});

test('a new fragment in the open page loads its line', { timeout: 30000 }, async () => {
  // As when a link to the same page is followed, or the address is edited:
  // only the fragment changes, and the page is not loaded again.
  const { text, bytes } = byName('a lone right child');
  const page = await openPage(held.browser);
  await page.evaluate((hash) => { window.location.hash = hash; }, encodeURIComponent(text));
  await page.waitForFunction((t) => document.querySelector('#line').value === t, { timeout: 5000 }, text)
    .catch(() => { throw new Error('the field does not follow the new fragment'); });
  assert.equal((await readReport(page)).report, consoleReport(bytes).text);
  await page.done();
});

// An address can hold what no typed line can: a line feed, a CR, byte 0x1A
// and a NUL (which ends the line in the console, as the README's table of
// lines outside the notation has it). The page reads such a line as the console reads those bytes (the
// field, whose value the browser strips of CR and LF, does not hold them).
const controls = [
  { name: 'a line feed ends the line', hash: 'A(B%0A,C)' },
  { name: 'a CR LF is a line feed', hash: 'A(B%0D%0A,C)' },
  { name: 'a lone CR is a value', hash: 'A(%0D,B)' },
  { name: 'byte 0x1A ends the input', hash: 'A(B%1A,C)' },
  { name: 'a NUL ends the line', hash: 'A(B%00,C)' },
];
for (const { name, hash } of controls) {
  test(`from the address: ${name}`, { timeout: 30000 }, async () => {
    const page = await openPage(held.browser, { hash });
    const bytes = [...Buffer.from(decodeURIComponent(hash), 'latin1')];
    assert.equal((await readReport(page)).report, consoleReport(bytes).text);
    await page.done();
  });
}
