// lines.test.mjs - for each line of lines.mjs typed into the page, its report
// is the console program's own for that line, and its drawing is the tree
// that line builds: each left child left of its parent and each right child
// right, one column a node in in-order, one row a level.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  consoleReport, drawnTree, hex, readDrawing, readReport, shared, typeLine,
} from './harness.mjs';
import { byName, lines } from './lines.mjs';

const held = shared({ page: true });

function checkDrawing(drawing, expected) {
  const tree = drawnTree(drawing);
  assert.deepEqual(tree.pre, hex(expected.pre), 'pre-order of the drawn tree');
  assert.deepEqual(tree.in, hex(expected.in), 'in-order of the drawn tree');
  assert.deepEqual(tree.post, hex(expected.post), 'post-order of the drawn tree');
  for (const [id, sides] of tree.children) {
    const p = tree.byId.get(id);
    if (sides.left) assert.ok(tree.byId.get(sides.left).cx < p.cx, `left child ${sides.left} is not left of ${id}`);
    if (sides.right) assert.ok(tree.byId.get(sides.right).cx > p.cx, `right child ${sides.right} is not right of ${id}`);
  }
  const byX = [...drawing.nodes].sort((a, b) => a.cx - b.cx);
  assert.deepEqual(byX.map((n) => n.node), tree.ids.in, 'left to right is not the in-order');
  assert.equal(new Set(drawing.nodes.map((n) => n.cx)).size, drawing.nodes.length, 'two nodes share a column');
  const rows = [...new Set(drawing.nodes.map((n) => n.cy))].sort((a, b) => a - b);
  assert.equal(rows.length, expected.height, 'rows are not the height');
  for (const n of drawing.nodes) {
    assert.equal(rows.indexOf(n.cy) + 1, tree.depth.get(n.node), `node ${n.node} is not in the row of its depth`);
    assert.notEqual(n.text.trim(), '', `node ${n.node} (byte ${n.byte}) shows nothing`);
  }
}

// What the page says of each line longer than 99 bytes: where it was cut,
// the last characters read and everything not read.
const cuts = {
  'nesting deeper than 100, cut': 'The line is 203 bytes; only the first 99 are read. The cut falls after '
    + `character 99. Read: \u2026(a(a(a(a; not read: ${'(a'.repeat(52)}.`,
  'a long chain, cut': 'The line is 121 bytes; only the first 99 are read. The cut falls after '
    + `character 99. Read: \u2026(B)(B)(B; not read: )${'(B)'.repeat(7)}.`,
  '100 bytes': 'The line is 100 bytes; only the first 99 are read. The cut falls after '
    + 'character 99. Read: \u2026(B)(B)(Z; not read: Y.',
  'a character across the cut': 'The line is 100 bytes; only the first 99 are read. The cut falls inside '
    + 'character 99, \u201C\u6811\u201D: its first byte is read, as a value of its own, its second is '
    + 'not. Read: \u2026)(B)(B)(\u6811.',
};

describe('each line as the console reads it', () => {
  for (const { name, text, bytes } of lines) {
    test(name, { timeout: 30000 }, async () => {
      const expected = consoleReport(bytes);
      await typeLine(held.page, text);
      const shown = await readReport(held.page);
      assert.equal(shown.report, expected.text, 'the report is not the console\'s');
      assert.equal(shown.error, '', 'the line was refused');
      assert.equal(shown.bytes, `${bytes.length} byte${bytes.length === 1 ? '' : 's'} in GBK, `
        + 'of which the console reads at most 99.', 'the count of the line\'s bytes');
      assert.equal(shown.cut, cuts[name] ?? '', 'where the line was cut');
      checkDrawing(await readDrawing(held.page), expected);
      held.page.clean();
    });
  }
});

describe('the example, written out', () => {
  test('report and drawing', { timeout: 30000 }, async () => {
    await typeLine(held.page, byName('the example').text);
    const shown = await readReport(held.page);
    // The labels: "Pre-order of bt:", "In-order of bt:", "Post-order of bt:",
    // "Height of bt:", "Node count of bt:", "Leaf count of bt:".
    assert.equal(shown.report,
      'bt\u7684\u5148\u5E8F\u904D\u5386:ABDECF\n'
      + 'bt\u7684\u4E2D\u5E8F\u904D\u5386:DBEAFC\n'
      + 'bt\u7684\u540E\u5E8F\u904D\u5386:DEBFCA\n'
      + 'bt\u7684\u9AD8\u5EA6:3\n'
      + 'bt\u7684\u7ED3\u70B9\u6570:6\n'
      + 'bt\u7684\u53F6\u5B50\u7ED3\u70B9\u6570:3\n');
    const drawing = await readDrawing(held.page);
    const letter = (id) => String.fromCharCode(parseInt(drawing.nodes.find((n) => n.node === id).byte, 16));
    const links = drawing.links.map((l) => `${letter(l.parent)}-${l.side}-${letter(l.child)}`).sort();
    assert.deepEqual(links, ['A-left-B', 'A-right-C', 'B-left-D', 'B-right-E', 'C-left-F']);
    const byX = [...drawing.nodes].sort((a, b) => a.cx - b.cx).map((n) => letter(n.node)).join('');
    assert.equal(byX, 'DBEAFC');
    assert.equal(new Set(drawing.nodes.map((n) => n.cy)).size, 3);
  });
});

describe('refused lines', () => {
  // A character with no GBK form cannot be passed as the console would: the
  // page names the first such character and where it is, and shows neither
  // a report nor a drawing (not the previous line's). The e acute has a GBK
  // form; the tree after it has none.
  const refused = [
    { text: '\u{1F600}', names: '\u201C\u{1F600}\u201D (U+1F600, character 1)' },
    { text: 'A(\u00E9\u{1F333})', names: '\u201C\u{1F333}\u201D (U+1F333, character 4)' },
  ];
  for (const { text, names } of refused) {
    test(JSON.stringify(text), { timeout: 30000 }, async () => {
      await typeLine(held.page, byName('the example').text);
      await typeLine(held.page, text);
      const shown = await readReport(held.page);
      assert.equal(shown.error, `${names} has no GBK form, so the console could not be given this line; `
        + 'it is not used. Remove or replace that character.');
      assert.equal(shown.report, '', 'a report is shown for a refused line');
      assert.equal(shown.bytes, '', 'a count of bytes is shown for a refused line');
      assert.deepEqual((await readDrawing(held.page)).nodes, [], 'a tree is drawn for a refused line');
    });
  }
  test('a line taken again after a refused one', { timeout: 30000 }, async () => {
    await typeLine(held.page, 'A(B)');
    const shown = await readReport(held.page);
    assert.equal(shown.error, '');
    assert.equal(shown.report, consoleReport(byName('a lone left child').bytes).text);
  });
});

describe('the drawing\'s text alternative', () => {
  // What a screen reader says for the drawing: every node, its children and
  // their sides, written out.
  const alternatives = [
    { line: 'A(,B)', desc: 'A binary tree of 2 nodes in 2 rows; the root is A (node 1). '
      + 'A (node 1) has right child B (node 2). B (node 2) is a leaf.' },
    { line: 'A( ,B)', desc: 'A binary tree of 3 nodes in 2 rows; the root is A (node 1). '
      + 'A (node 1) has left child a blank (node 2) and right child B (node 3). '
      + 'A blank (node 2) is a leaf. B (node 3) is a leaf.' },
    // 中 is GBK D6 D0: D0 takes the left side from D6.
    { line: 'A(中)', desc: 'A binary tree of 2 nodes in 2 rows; the root is A (node 1). '
      + 'A (node 1) has left child byte 0xD0 (node 2). Byte 0xD0 (node 2) is a leaf.' },
    { line: 'A(B(D,E),C(F))', desc: 'A binary tree of 6 nodes in 3 rows; the root is A (node 1). '
      + 'A (node 1) has left child B (node 2) and right child C (node 5). '
      + 'B (node 2) has left child D (node 3) and right child E (node 4). D (node 3) is a leaf. '
      + 'E (node 4) is a leaf. C (node 5) has left child F (node 6). F (node 6) is a leaf.' },
    { line: '', desc: 'The tree is empty: no nodes.' },
  ];
  for (const { line, desc } of alternatives) {
    test(JSON.stringify(line), { timeout: 30000 }, async () => {
      await typeLine(held.page, line);
      assert.equal(await held.page.$eval('svg#tree desc', (d) => d.textContent), desc);
    });
  }
});
