// page.js - the page around the core: reads the line, has the core build
// and report on it, writes the report, draws the tree and steps through the
// traversals. Every value and figure shown comes from the core (the
// binding's functions); this script only encodes the line, decodes what
// the core prints and places things. User text reaches the page only as
// text (textContent), never as markup.

const SVG = 'http://www.w3.org/2000/svg';
const MOST_BYTES = 99; // the console reads the first 99 bytes of the line
const EXAMPLE = 'A(B(D,E),C(F))';

// The report's labels, the console's GBK bytes, with their meanings.
const ORDERS = ['pre', 'in', 'post'];
const LABELS = {
  pre: ['6274B5C4CFC8D0F2B1E9C0FA3A', 'pre-order traversal of bt (the tree): node, left subtree, right subtree'],
  in: ['6274B5C4D6D0D0F2B1E9C0FA3A', 'in-order traversal: left subtree, node, right subtree'],
  post: ['6274B5C4BAF3D0F2B1E9C0FA3A', 'post-order traversal: left subtree, right subtree, node'],
  height: ['6274B5C4B8DFB6C83A', 'height, counted in nodes: a single node has height 1'],
  nodes: ['6274B5C4BDE1B5E3CAFD3A', 'number of nodes'],
  leaves: ['6274B5C4D2B6D7D3BDE1B5E3CAFD3A', 'number of leaves, nodes with no child'],
};
const hexBytes = (hex) => Uint8Array.from(hex.match(/../g), (h) => parseInt(h, 16));
const labelText = (key) => gbk.text(hexBytes(LABELS[key][0]));

// ---- The core ----

let printed = []; // what the core has written to standard output
const core = await BtreeCore({
  wasmBinary: Uint8Array.from(atob(CORE_WASM_BASE64), (c) => c.charCodeAt(0)),
  onStdout: (bytes) => {
    for (const b of bytes) printed.push(b);
  },
});

// What 'run' prints to standard output, as bytes.
function capture(run) {
  printed = [];
  run();
  return Uint8Array.from(printed);
}

// Builds the tree of 'bytes' (already cut to 99) in the core and returns all
// the page shows of it.
function analyse(bytes) {
  const at = core._btree_line();
  const heap = new Uint8Array(core.HEAPU8.buffer, at, core._btree_line_size());
  heap.fill(0);
  heap.set(bytes);
  const n = core._btree_build();
  const raw = new Int32Array(core.HEAPU8.buffer, core._btree_links(), 3 * n);
  const nodes = [];
  for (let k = 0; k < n; k++) nodes.push({ byte: raw[3 * k], left: raw[3 * k + 1], right: raw[3 * k + 2] });
  const tree = { nodes, printed: {}, visits: {} };
  ORDERS.forEach((order, i) => {
    tree.printed[order] = capture(() => core._btree_print(i));
    tree.visits[order] = Array.from(capture(() => core._btree_visits(i)));
  });
  tree.height = core._btree_height();
  tree.count = core._btree_nodes();
  tree.leaves = core._btree_leaves();
  return tree;
}

// ---- The report ----

const $ = (id) => document.getElementById(id);
const field = $('line');
const report = $('report');

function el(name, attrs = {}, text) {
  const e = document.createElement(name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

function writeReport(tree) {
  report.replaceChildren();
  for (const order of ORDERS) {
    const row = el('span', { class: 'row' });
    row.append(el('span', { class: 'label', title: LABELS[order][1] }, labelText(order)));
    const values = el('span', { class: 'values', 'data-order': order });
    // Each byte printed is a visit; a pair of bytes that a code page 936
    // console shows as one character is one element holding it, followed by
    // an empty element for the pair's second visit.
    let visit = 0;
    for (const ch of gbk.decode(tree.printed[order])) {
      values.append(el('span', { 'data-visit': String(visit), 'data-node': String(tree.visits[order][visit]) }, ch.text));
      if (ch.bytes === 2) {
        values.append(el('span', { 'data-visit': String(visit + 1), 'data-node': String(tree.visits[order][visit + 1]), class: 'second' }, ''));
      }
      visit += ch.bytes;
    }
    row.append(values, '\n');
    report.append(row);
  }
  for (const [key, value] of [['height', tree.height], ['nodes', tree.count], ['leaves', tree.leaves]]) {
    const row = el('span', { class: 'row' });
    row.append(el('span', { class: 'label', title: LABELS[key][1] }, labelText(key)), el('span', { 'data-measure': key }, String(value)), '\n');
    report.append(row);
  }
}

function writeLegend() {
  const body = $('legend');
  const prompt = document.querySelector('label[for="line"] .zh');
  prompt.textContent = gbk.text(hexBytes(prompt.dataset.gbk));
  const rows = [[prompt.textContent, prompt.title]].concat(
    Object.keys(LABELS).map((key) => [labelText(key), LABELS[key][1]]));
  for (const [zh, en] of rows) {
    const tr = el('tr');
    tr.append(el('td', { lang: 'zh-CN' }, zh), el('td', {}, en));
    body.append(tr);
  }
}

// ---- The drawing ----

const COLUMN = 40; // width of one in-order column
const ROW = 56; // height of one depth row
const RADIUS = 15;
const MARGIN = 24;
const svg = $('tree');
let zoom = 1;
let size = { width: 0, height: 0 };

// How a node shows its value byte: printable ASCII as itself, a blank as
// U+2423, a control byte as its control picture, 0x80 and above as hex.
function shown(byte) {
  if (byte === 0x20) return '\u2423';
  if (byte < 0x20) return String.fromCharCode(0x2400 + byte);
  if (byte === 0x7f) return '\u2421';
  if (byte >= 0x80) return byte.toString(16).toUpperCase();
  return String.fromCharCode(byte);
}
const hex2 = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');

function svgEl(name, attrs = {}, text) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

function draw(tree) {
  for (const old of svg.querySelectorAll('g')) old.remove();
  const { nodes } = tree;
  const column = new Map(tree.visits.in.map((k, rank) => [k, rank]));
  const depth = new Array(nodes.length).fill(0);
  for (let k = 0; k < nodes.length; k++) {
    // Pre-order lists every parent before its children.
    for (const c of [nodes[k].left, nodes[k].right]) if (c >= 0) depth[c] = depth[k] + 1;
  }
  const x = (k) => MARGIN + RADIUS + column.get(k) * COLUMN;
  const y = (k) => MARGIN + RADIUS + depth[k] * ROW;
  size = {
    width: 2 * (MARGIN + RADIUS) + Math.max(0, nodes.length - 1) * COLUMN,
    height: 2 * (MARGIN + RADIUS) + Math.max(0, tree.height - 1) * ROW,
  };
  svg.setAttribute('viewBox', `0 0 ${size.width} ${size.height}`);

  const links = svgEl('g', { class: 'links' });
  const circles = svgEl('g', { class: 'nodes' });
  nodes.forEach((node, k) => {
    for (const [side, c] of [['left', node.left], ['right', node.right]]) {
      if (c < 0) continue;
      links.append(svgEl('line', {
        class: 'link', 'data-parent': k, 'data-child': c, 'data-side': side,
        x1: x(k), y1: y(k), x2: x(c), y2: y(c),
        stroke: side === 'left' ? '#0072b2' : '#d55e00', 'stroke-width': 3,
        'stroke-dasharray': side === 'left' ? 'none' : '7 4',
      }));
    }
    const g = svgEl('g', { class: 'node', 'data-node': k, 'data-byte': hex2(node.byte) });
    g.append(svgEl('title', {}, `${describe(node.byte)}, node ${k + 1} in pre-order`));
    g.append(svgEl('circle', { cx: x(k), cy: y(k), r: RADIUS, fill: '#ffffff', stroke: '#1a1a1a', 'stroke-width': 2 }));
    const label = shown(node.byte);
    g.append(svgEl('text', {
      x: x(k), y: y(k), 'text-anchor': 'middle', 'dominant-baseline': 'central',
      'font-family': 'ui-monospace, monospace', 'font-size': label.length > 1 ? 12 : 16, fill: '#1a1a1a',
    }, label));
    g.append(svgEl('text', {
      class: 'visit-number', x: x(k) + RADIUS + 2, y: y(k) - RADIUS + 2,
      'font-family': 'system-ui, sans-serif', 'font-size': 11, fill: '#555555',
    }, ''));
    circles.append(g);
  });
  svg.append(links, circles);
  $('tree-desc').textContent = textAlternative(tree);
  applyZoom();
}

// A node's value in words, for titles and the text alternative.
function describe(byte) {
  if (byte > 0x20 && byte < 0x7f) return shown(byte);
  if (byte === 0x20) return 'a blank';
  if (byte < 0x20 || byte === 0x7f) return `control byte 0x${hex2(byte)}`;
  return `byte 0x${hex2(byte)}`;
}

// The same words at the start of a sentence.
const capital = (words) => words.charAt(0).toUpperCase() + words.slice(1);

function textAlternative(tree) {
  const { nodes } = tree;
  if (nodes.length === 0) return 'The tree is empty: no nodes.';
  const name = (k) => `${describe(nodes[k].byte)} (node ${k + 1})`;
  const parts = [`A binary tree of ${nodes.length} node${nodes.length === 1 ? '' : 's'} in ${tree.height} row${tree.height === 1 ? '' : 's'}; the root is ${name(0)}.`];
  nodes.forEach((node, k) => {
    const kids = [];
    if (node.left >= 0) kids.push(`left child ${name(node.left)}`);
    if (node.right >= 0) kids.push(`right child ${name(node.right)}`);
    parts.push(`${capital(name(k))} ${kids.length ? `has ${kids.join(' and ')}` : 'is a leaf'}.`);
  });
  return parts.join(' ');
}

function applyZoom() {
  svg.setAttribute('width', String(Math.round(size.width * zoom)));
  svg.setAttribute('height', String(Math.round(size.height * zoom)));
}
// The view of a new tree: the whole width where that stays legible (a wider
// tree scrolls), with the root in sight. The box's width is kept as it
// changes, so that a keystroke does not wait for the page's layout.
const canvas = $('canvas');
let boxWidth = 0;
new ResizeObserver((entries) => {
  boxWidth = entries[0].contentRect.width;
}).observe(canvas);
let scrolled = false; // whether the box is scrolled away from its top left
canvas.addEventListener('scroll', () => {
  scrolled = canvas.scrollLeft !== 0 || canvas.scrollTop !== 0;
}, { passive: true });
function firstView() {
  if (boxWidth === 0) boxWidth = canvas.clientWidth;
  zoom = Math.min(1.5, Math.max(0.75, (boxWidth - 2) / Math.max(size.width, 1)));
  applyZoom();
  const root = svg.querySelector('.node[data-node="0"] circle');
  const left = root ? Math.max(0, Number(root.getAttribute('cx')) * zoom - boxWidth / 2) : 0;
  if (size.width * zoom > boxWidth || scrolled) {
    canvas.scrollTop = 0;
    canvas.scrollLeft = left;
  }
}
// The zoom that puts the whole drawing in the box at its tallest, however
// small that makes it.
function fitZoom() {
  const across = (canvas.clientWidth - 2) / Math.max(size.width, 1);
  const tallest = parseFloat(getComputedStyle(canvas).maxHeight) || window.innerHeight;
  const down = (tallest - 2) / Math.max(size.height, 1);
  return Math.min(1.5, across, down);
}
function fit() {
  zoom = fitZoom();
  applyZoom();
}

function saveSvg() {
  const copy = svg.cloneNode(true);
  copy.removeAttribute('role');
  copy.removeAttribute('aria-labelledby');
  copy.setAttribute('width', String(size.width));
  copy.setAttribute('height', String(size.height));
  for (const g of copy.querySelectorAll('.node')) g.classList.remove('current', 'visited');
  for (const t of copy.querySelectorAll('.visit-number')) t.textContent = '';
  copy.insertBefore(svgEl('rect', { width: '100%', height: '100%', fill: '#ffffff' }), copy.querySelector('g'));
  const text = '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + '\n';
  const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
  const a = el('a', { href: url, download: 'btree.svg' });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- Stepping through a traversal ----

const NAMES = { pre: 'Pre-order', in: 'In-order', post: 'Post-order' };
let tree = null;
let stepping = { order: null, at: -1 };
let timer = null;

function light() {
  for (const e of document.querySelectorAll('.current, .visited')) e.classList.remove('current', 'visited');
  for (const t of svg.querySelectorAll('.visit-number')) t.textContent = '';
  const { order, at } = stepping;
  const status = $('step-status');
  if (order === null || at < 0) {
    status.textContent = '';
    return;
  }
  const visits = tree.visits[order];
  for (let i = 0; i <= at; i++) {
    const k = visits[i];
    const g = svg.querySelector(`.node[data-node="${k}"]`);
    g.classList.add(i === at ? 'current' : 'visited');
    g.querySelector('.visit-number').textContent = String(i + 1);
    const v = report.querySelector(`[data-order="${order}"] [data-visit="${i}"]`);
    v.classList.add(i === at ? 'current' : 'visited');
    // The second byte of a pair lights the character it belongs to too.
    if (v.classList.contains('second')) v.previousElementSibling.classList.add(i === at ? 'current' : 'visited');
  }
  const k = visits[at];
  inSight(k);
  status.textContent = `${NAMES[order]}: visit ${at + 1} of ${visits.length}, ${describe(tree.nodes[k].byte)}.`;
}

// Scrolls the drawing's box (not the page) so that node k is in it, where
// the drawing is larger than the box.
function inSight(k) {
  const c = svg.querySelector(`.node[data-node="${k}"] circle`);
  const r = (RADIUS + 12) * zoom;
  const x = Number(c.getAttribute('cx')) * zoom;
  const y = Number(c.getAttribute('cy')) * zoom;
  if (x - r < canvas.scrollLeft) canvas.scrollLeft = x - r;
  else if (x + r > canvas.scrollLeft + canvas.clientWidth) canvas.scrollLeft = x + r - canvas.clientWidth;
  if (y - r < canvas.scrollTop) canvas.scrollTop = y - r;
  else if (y + r > canvas.scrollTop + canvas.clientHeight) canvas.scrollTop = y + r - canvas.clientHeight;
}

function step(order) {
  if (!tree || tree.nodes.length === 0) return;
  if (stepping.order !== order) stepping = { order, at: -1 };
  stepping.at = stepping.at + 1 < tree.visits[order].length ? stepping.at + 1 : -1;
  light();
}

function stopPlaying() {
  if (timer !== null) clearInterval(timer);
  timer = null;
  for (const order of ORDERS) $(`play-${order}`).setAttribute('aria-pressed', 'false');
}

function play(order) {
  const was = timer !== null && stepping.order === order;
  stopPlaying();
  if (was || !tree || tree.nodes.length === 0) return;
  if (stepping.order !== order || stepping.at === tree.visits[order].length - 1) stepping = { order, at: -1 };
  // A toggle: pressed while it plays, pressed again it stops.
  $(`play-${order}`).setAttribute('aria-pressed', 'true');
  const tick = () => {
    step(order);
    if (stepping.at === tree.visits[order].length - 1) stopPlaying();
  };
  tick();
  timer = setInterval(tick, 700);
}

function reset() {
  stopPlaying();
  stepping = { order: null, at: -1 };
  light();
}

// ---- The line: typed, cut, refused, in the address ----

function showLine(text) {
  const bytesNote = $('bytes');
  const cut = $('cut');
  const error = $('error');
  cut.replaceChildren();
  error.textContent = '';
  reset();
  const encoded = gbk.encode(text);
  if (encoded.refused !== undefined) {
    const code = encoded.refused.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
    error.textContent = `\u201C${encoded.refused}\u201D (U+${code}, character ${[...text.slice(0, encoded.at)].length + 1}) has no GBK form, so the console could not be given this line; it is not used. Remove or replace that character.`;
    bytesNote.textContent = '';
    tree = null;
    report.replaceChildren();
    for (const old of svg.querySelectorAll('g')) old.remove();
    $('tree-desc').textContent = 'No tree: the line is refused.';
    return;
  }
  const all = encoded.bytes;
  // The line arrives as typed at a console: ended by the line feed of Enter.
  const { bytes, consumed, ended } = asRead(Uint8Array.of(...all, 0x0a));
  bytesNote.textContent = `${all.length} byte${all.length === 1 ? '' : 's'} in GBK, of which the console reads at most ${MOST_BYTES}.` +
    (ended ? ` It reads no further than the ${ended} at byte ${consumed}.` : '');
  if (!ended && consumed < all.length) showCut(text, all.length, consumed);
  tree = analyse(bytes);
  writeReport(tree);
  draw(tree);
  firstView();
}

// The bytes that the console's driver reads of 'all' (a line and the line
// feed of Enter), as the console layer reads standard input on every
// system: at most 99 bytes, a CR LF read as one LF, the line ending after
// its LF (which the driver then drops, as the binding does) and the input
// at byte 0x1A. Only a line from the address can hold CR, LF or 0x1A; a
// typed one cannot. Returns the bytes, how many of 'all' they took, and
// what ended them before the limit or Enter's line feed.
function asRead(all) {
  const bytes = [];
  let i = 0;
  let ended = '';
  while (i < all.length && bytes.length < MOST_BYTES) {
    let b = all[i++];
    if (b === 0x1a) {
      ended = 'byte 0x1A (Ctrl-Z), which ends the input,';
      break;
    }
    if (b === 0x0d && all[i] === 0x0a) {
      b = 0x0a;
      i++;
    }
    bytes.push(b);
    if (b === 0x0a) {
      if (i < all.length) ended = 'line feed';
      break;
    }
  }
  return { bytes: Uint8Array.from(bytes), consumed: i, ended };
}

// Says where the line was cut: after which character, or inside which (a
// two-byte character whose first byte is the 99th, a value on its own), and
// what is not read.
function showCut(text, total, consumed) {
  const cut = $('cut');
  const chars = [...text];
  let used = 0;
  let i = 0;
  while (used + gbk.encode(chars[i]).bytes.length <= consumed) used += gbk.encode(chars[i++]).bytes.length;
  const split = used < consumed; // the last byte read is the first of chars[i]
  const read = chars.slice(Math.max(0, i - 8), i).join('');
  cut.append(`The line is ${total} bytes; only the first ${MOST_BYTES} are read. `);
  if (split) {
    cut.append(`The cut falls inside character ${i + 1}, \u201C${chars[i]}\u201D: its first byte is read, as a value of its own, its second is not. Read: `);
  } else {
    cut.append(`The cut falls after character ${i}. Read: `);
  }
  cut.append(el('span', { class: 'read' }, (i > 8 ? '\u2026' : '') + read + (split ? chars[i] : '')));
  const rest = chars.slice(split ? i + 1 : i).join('');
  if (rest) cut.append('; not read: ', el('span', { class: 'unread' }, rest));
  cut.append('.');
}

// The fragment holds the line, percent-encoded but for characters that read
// plainly there ( ( ) , and the like).
function toFragment(text) {
  return encodeURIComponent(text).replace(/%2C/g, ',').replace(/%3A/g, ':').replace(/%40/g, '@');
}
function fromFragment() {
  const href = location.href;
  const hash = href.indexOf('#');
  if (hash < 0) return null;
  const raw = href.slice(hash + 1);
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

function lineChanged() {
  history.replaceState(null, '', '#' + toFragment(field.value));
  showLine(field.value);
}

function fragmentChanged() {
  const text = fromFragment();
  if (text !== null && text !== field.value) {
    field.value = text;
    showLine(text);
  }
}

// ---- Start ----

writeLegend();
for (const order of ORDERS) {
  $(`step-${order}`).addEventListener('click', () => {
    stopPlaying();
    step(order);
  });
  $(`play-${order}`).addEventListener('click', () => play(order));
}
$('reset').addEventListener('click', reset);
$('zoom-in').addEventListener('click', () => {
  zoom = Math.min(4, zoom * 1.25);
  applyZoom();
});
$('zoom-out').addEventListener('click', () => {
  // No smaller than a fifth, or than Fit where that is smaller: never larger.
  zoom = Math.min(zoom, Math.max(Math.min(0.2, fitZoom()), zoom / 1.25));
  applyZoom();
});
$('zoom-fit').addEventListener('click', fit);
$('save-svg').addEventListener('click', saveSvg);
field.addEventListener('input', lineChanged);
window.addEventListener('hashchange', fragmentChanged);

// The line from the address as it is: the field cannot hold a CR or LF,
// but the report is of the bytes the address gives.
const start = fromFragment() ?? EXAMPLE;
field.value = start;
showLine(start);
document.documentElement.dataset.ready = '1';
