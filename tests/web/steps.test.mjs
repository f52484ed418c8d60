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
