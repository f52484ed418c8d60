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

describe('each line as the console reads it', () => {
  for (const { name, text, bytes } of lines) {
    test(name, { timeout: 30000 }, async () => {
      const expected = consoleReport(bytes);
      await typeLine(held.page, text);
      const shown = await readReport(held.page);
      assert.equal(shown.report, expected.text, 'the report is not the console\'s');
      assert.equal(shown.error, '', 'the line was refused');
      if (bytes.length > 99) assert.notEqual(shown.cut, '', 'the cut is not shown');
      else assert.equal(shown.cut, '', `a line of ${bytes.length} bytes is shown cut`);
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
  // A character with no GBK form cannot be passed as the console would.
  for (const text of ['\u{1F600}', 'A(\u00E9\u{1F333})']) {
    test(JSON.stringify(text), { timeout: 30000 }, async () => {
      await typeLine(held.page, text);
      const shown = await readReport(held.page);
      assert.notEqual(shown.error, '', 'no message says the line is refused');
    });
  }
  test('a line taken again after a refused one', { timeout: 30000 }, async () => {
    await typeLine(held.page, 'A(B)');
    const shown = await readReport(held.page);
    assert.equal(shown.error, '');
    assert.equal(shown.report, consoleReport(byName('a lone left child').bytes).text);
  });
});
