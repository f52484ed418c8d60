// steps.test.mjs - stepping or playing a traversal lights the nodes in its
// order, and the same value in the traversal's line of the report.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shared, typeLine } from './harness.mjs';

// The example's values are all different, so a letter names its node.
const orders = { pre: 'ABDECF', in: 'DBEAFC', post: 'DEBFCA' };

const held = shared({ page: true });

const lit = (order) => held.page.evaluate((o) => {
  const letter = (g) => String.fromCharCode(parseInt(g.dataset.byte, 16));
  const values = [...document.querySelectorAll(`#report [data-order="${o}"] [data-visit]`)];
  return {
    current: [...document.querySelectorAll('svg#tree g.node.current')].map(letter),
    visited: [...document.querySelectorAll('svg#tree g.node.visited')].map(letter).sort().join(''),
    value: values.filter((v) => v.classList.contains('current')).map((v) => `${v.dataset.visit}:${v.textContent}`),
    values: values.map((v) => v.textContent).join(''),
  };
}, order);

for (const [order, sequence] of Object.entries(orders)) {
  test(`stepping ${order}-order`, { timeout: 30000 }, async () => {
    await typeLine(held.page, 'A(B(D,E),C(F))');
    const state = await lit(order);
    assert.equal(state.values, sequence, `the ${order}-order line's values`);
    assert.deepEqual(state.current, [], 'a node is lit before the first step');
    for (let i = 0; i < sequence.length; i += 1) {
      await held.page.click(`#step-${order}`);
      const now = await lit(order);
      assert.deepEqual(now.current, [sequence[i]], `step ${i + 1} lights the wrong node`);
      assert.equal(now.visited, [...sequence.slice(0, i)].sort().join(''), `after step ${i + 1}, the visited nodes`);
      assert.deepEqual(now.value, [`${i}:${sequence[i]}`], `step ${i + 1} lights the wrong value in the report`);
    }
    held.page.clean();
  });
}

test('playing post-order', { timeout: 30000 }, async () => {
  await typeLine(held.page, 'A(B(D,E),C(F))');
  // Every node that becomes current, in turn, as the page plays on its own.
  await held.page.evaluate(() => {
    window.lit = [];
    const letter = (g) => String.fromCharCode(parseInt(g.dataset.byte, 16));
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.type === 'attributes') {
          const g = r.target;
          if (g.matches('g.node.current') && !(r.oldValue || '').split(' ').includes('current')) {
            window.lit.push(letter(g));
          }
        } else {
          // A drawing made anew at each step.
          for (const added of r.addedNodes) {
            if (added.nodeType !== 1) continue;
            const all = added.matches('g.node') ? [added] : [...added.querySelectorAll('g.node')];
            for (const g of all) if (g.classList.contains('current')) window.lit.push(letter(g));
          }
        }
      }
    }).observe(document.querySelector('svg#tree'), {
      subtree: true, childList: true, attributes: true, attributeFilter: ['class'], attributeOldValue: true,
    });
  });
  await held.page.click('#play-post');
  await held.page.waitForFunction((n) => window.lit.length >= n, { timeout: 20000 }, orders.post.length)
    .catch(async () => { throw new Error(`playing lit only ${await held.page.evaluate(() => window.lit.join(''))}`); });
  assert.equal((await held.page.evaluate(() => window.lit.join(''))).slice(0, orders.post.length), orders.post);
  held.page.clean();
});

// Where values repeat, a step lights the node visited, not another of the
// same value; where two printed bytes show as one character, that character
// is lit at both visits. Per step: the data-node lit and the data-visit of
// each report element lit.
const lighting = [
  // A(A,A): in-order visits the left A (node 1), the root (0), the right A (2).
  { line: 'A(A,A)', order: 'in', steps: [['1', ['0']], ['0', ['1']], ['2', ['2']]] },
  // "tree(root,leaf)": pre-order prints CA F9 B6, and CA F9 shows as one
  // character; B6 alone as U+FFFD.
  { line: '\u6811(\u6839,\u53F6)', order: 'pre', steps: [['0', ['0']], ['1', ['0', '1']], ['2', ['2']]] },
];
for (const { line, order, steps } of lighting) {
  test(`stepping ${order}-order of ${line}`, { timeout: 30000 }, async () => {
    await typeLine(held.page, line);
    for (const [i, [node, visits]] of steps.entries()) {
      await held.page.click(`#step-${order}`);
      const now = await held.page.evaluate((o) => ({
        node: [...document.querySelectorAll('svg#tree g.node.current')].map((g) => g.dataset.node),
        visits: [...document.querySelectorAll(`#report [data-order="${o}"] [data-visit].current`)].map((v) => v.dataset.visit),
      }), order);
      assert.deepEqual(now, { node: [node], visits }, `step ${i + 1}`);
    }
    held.page.clean();
  });
}

test('Play pressed again stops, and says so', { timeout: 30000 }, async () => {
  await typeLine(held.page, 'A(B(D,E),C(F))');
  const state = () => held.page.evaluate(() => ({
    pressed: document.querySelector('#play-pre').getAttribute('aria-pressed'),
    current: [...document.querySelectorAll('svg#tree g.node.current')].map((g) => g.dataset.node),
  }));
  await held.page.click('#play-pre');
  assert.equal((await state()).pressed, 'true', 'Play is not shown pressed while it plays');
  await held.page.click('#play-pre');
  const stopped = await state();
  assert.equal(stopped.pressed, 'false', 'pressed again, Play is still shown pressed');
  assert.equal(stopped.current.length, 1, 'pressed again, no node is left lit');
  // Longer than a step of play (700 ms): nothing moves on.
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(await state(), stopped, 'a second after it stopped');
  held.page.clean();
});
