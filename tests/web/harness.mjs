// harness.mjs - what the page's tests share: Debian's headless Chromium
// started through puppeteer-core, the page opened from disk with every
// request and policy violation recorded, the console program run on the same
// line, and the page's report and drawing read back.
//
// Set by the test command (tests/web/CMakeLists.txt), or by hand:
//   BTREE_PAGE     the page, btree.html
//   BTREE_PROGRAM  the console program, btree
//   BTREE_BROWSER  the browser (default: chromium-headless-shell or chromium
//                  on PATH)

import { spawnSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: it names the ${name === 'BTREE_PAGE' ? 'page' : 'program'} under test`);
  return resolve(value);
}

export const pagePath = () => required('BTREE_PAGE');
export const pageUrl = () => pathToFileURL(pagePath()).href;

export function findBrowser() {
  if (process.env.BTREE_BROWSER) return process.env.BTREE_BROWSER;
  for (const name of ['chromium-headless-shell', 'chromium']) {
    for (const dir of (process.env.PATH || '').split(delimiter)) {
      const candidate = join(dir || '.', name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no browser: install chromium-headless-shell (or chromium), or set BTREE_BROWSER');
}

// Chromium with nothing of its own that reaches the network, in a profile of
// its own that is removed again by close().
export async function launch() {
  const executablePath = findBrowser();
  const profile = mkdtempSync(join(tmpdir(), 'btree-web-'));
  const args = [
    `--user-data-dir=${profile}`,
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-gpu',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath,
      headless: /headless-shell/.test(executablePath) ? 'shell' : true,
      args,
      timeout: 20000,
    });
  } catch (err) {
    rmSync(profile, { recursive: true, force: true });
    throw new Error(`${executablePath} did not start: ${err.message}`);
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// One browser for the tests of a file, started before them and closed after
// them; with `page` set, also one page open in it (with those options), which
// must have stayed clean. The returned object holds them once started.
export function shared({ page } = {}) {
  const held = {};
  before(async () => {
    held.browser = await launch();
    if (page) held.page = await openPage(held.browser, page === true ? {} : page);
  });
  after(async () => {
    try {
      await held.page?.done();
    } finally {
      await held.browser?.close();
    }
  });
  return held;
}

// Opens the page (with `hash` as its fragment) in a context of its own, which
// saves downloads to `downloads` when given. Every request but the page's own
// file is refused and recorded, as are policy violations, console errors and
// uncaught exceptions; page.problems() lists them, page.clean() fails on any.
export async function openPage(browser, { hash = '', downloads, viewport, colorScheme } = {}) {
  const context = await browser.createBrowserContext(
    downloads ? { downloadBehavior: { policy: 'allow', downloadPath: downloads } } : {});
  const page = await context.newPage();
  const own = pageUrl();
  const problems = [];
  page.on('request', (request) => {
    const url = request.url();
    // data: and blob: name bytes the page already holds; nothing is fetched.
    if (url.split('#')[0] === own || /^(data|blob):/.test(url)) {
      request.continue();
    } else {
      problems.push(`request for ${url}`);
      request.abort();
    }
  });
  await page.setRequestInterception(true);
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (err) => problems.push(`uncaught: ${err.message}`));
  page.on('dialog', async (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    await dialog.dismiss();
  });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`policy violation: ${event.violatedDirective} blocked ${event.blockedURI}`);
    });
  });
  if (viewport) await page.setViewport(viewport);
  if (colorScheme) await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
  await page.goto(own + (hash ? `#${hash}` : ''), { waitUntil: 'load', timeout: 10000 });
  await page.waitForFunction(() => document.documentElement.dataset.ready === '1', { timeout: 10000 })
    .catch(() => { throw new Error(`the page never got ready; ${problems.join('; ') || 'nothing recorded'}`); });
  page.problems = () => problems.slice();
  page.clean = () => {
    if (problems.length) throw new Error(`the page went outside its file or policy:\n  ${problems.join('\n  ')}`);
  };
  page.done = async () => {
    try {
      page.clean();
    } finally {
      await context.close();
    }
  };
  return page;
}

// The name of the first .svg file to appear in `folder` within 10 s, or
// undefined.
export async function savedSvg(folder) {
  for (let i = 0; i < 100; i += 1) {
    const saved = readdirSync(folder).find((f) => f.endsWith('.svg'));
    if (saved) return saved;
    await new Promise((r) => setTimeout(r, 100));
  }
  return undefined;
}

// Replaces the field's line by `text`, typed as a user types it; waits until
// the page has taken it (its report follows every input event at once).
export async function typeLine(page, text) {
  await page.focus('#line');
  await page.$eval('#line', (field) => field.select());
  await page.keyboard.press('Backspace');
  if (text) await page.keyboard.type(text);
  const value = await page.$eval('#line', (field) => field.value);
  if (value !== text) throw new Error(`the field holds ${JSON.stringify(value)}, not what was typed`);
}

export const readReport = (page) => page.evaluate(() => ({
  report: document.querySelector('#report').textContent,
  bytes: document.querySelector('#bytes').textContent,
  cut: document.querySelector('#cut').textContent.trim(),
  error: document.querySelector('#error').textContent.trim(),
}));

// The drawing as its elements say it: nodes by data-node with their byte,
// centre, classes and shown text; links as parent, child and side.
export const readDrawing = (page) => page.evaluate(() => {
  const svg = document.querySelector('svg#tree');
  const nodes = [...svg.querySelectorAll('g.node')].map((g) => {
    const circle = g.querySelector('circle');
    return {
      node: g.dataset.node,
      byte: (g.dataset.byte || '').toUpperCase(),
      cx: Number(circle.getAttribute('cx')),
      cy: Number(circle.getAttribute('cy')),
      classes: [...g.classList],
      // What the node shows: its <text>, not its <title>'s tooltip.
      text: [...g.querySelectorAll('text')].map((t) => t.textContent).join(''),
    };
  });
  const links = [...svg.querySelectorAll('line.link')].map((l) => ({
    parent: l.dataset.parent, child: l.dataset.child, side: l.dataset.side,
  }));
  return { nodes, links };
});

// The console program's own report for `bytes` typed as a line: the six
// lines after the prompt, decoded from GBK as a code page 936 console shows
// them, and the bytes of each traversal's values.
export function consoleReport(bytes) {
  const program = required('BTREE_PROGRAM');
  const run = spawnSync(program, [], {
    input: Buffer.concat([Buffer.from(bytes), Buffer.from('\n')]),
    timeout: 10000,
  });
  if (run.error || run.status !== 0) {
    throw new Error(`${program} failed (${run.error?.message ?? `status ${run.status}, signal ${run.signal}`}): ${run.stderr}`);
  }
  const lines = [];
  let start = 0;
  for (let i = 0; i < run.stdout.length; i += 1) {
    if (run.stdout[i] === 0x0a) {
      lines.push(run.stdout.subarray(start, i + 1));
      start = i + 1;
    }
  }
  if (lines.length < 7) throw new Error(`${program} printed ${lines.length} lines: ${run.stdout}`);
  const six = lines.slice(1, 7);
  const values = (line) => [...line.subarray(line.indexOf(0x3a) + 1, line.length - 1)];
  return {
    text: new TextDecoder('gbk').decode(Buffer.concat(six)),
    pre: values(six[0]),
    in: values(six[1]),
    post: values(six[2]),
    height: Number(values(six[3]).map((b) => String.fromCharCode(b)).join('')),
  };
}

export const hex = (bytes) => bytes.map((b) => b.toString(16).toUpperCase().padStart(2, '0'));

// The drawn tree, checked as a tree: one root, one parent a node, one child a
// side. Returns its three traversals as the nodes' bytes, and each node's depth.
export function drawnTree({ nodes, links }) {
  const byId = new Map(nodes.map((n) => [n.node, n]));
  if (byId.size !== nodes.length) throw new Error('two nodes share a data-node');
  const children = new Map(nodes.map((n) => [n.node, {}]));
  const parent = new Map();
  for (const { parent: p, child: c, side } of links) {
    if (!byId.has(p) || !byId.has(c)) throw new Error(`link ${p}-${c} names a node that is not drawn`);
    if (side !== 'left' && side !== 'right') throw new Error(`link ${p}-${c} has side ${side}`);
    if (parent.has(c)) throw new Error(`node ${c} has two parents`);
    if (children.get(p)[side]) throw new Error(`node ${p} has two ${side} children`);
    parent.set(c, p);
    children.get(p)[side] = c;
  }
  const roots = nodes.filter((n) => !parent.has(n.node));
  if (nodes.length && roots.length !== 1) throw new Error(`${roots.length} nodes have no parent`);
  const order = { pre: [], in: [], post: [] };
  const depth = new Map();
  const walk = (id, d) => {
    if (id === undefined) return;
    if (depth.has(id)) throw new Error(`node ${id} is reached twice`);
    depth.set(id, d);
    order.pre.push(id);
    walk(children.get(id).left, d + 1);
    order.in.push(id);
    walk(children.get(id).right, d + 1);
    order.post.push(id);
  };
  if (roots.length) walk(roots[0].node, 1);
  if (depth.size !== nodes.length) throw new Error('some nodes are not reached from the root');
  const bytes = (ids) => ids.map((id) => byId.get(id).byte);
  return {
    ids: order,
    pre: bytes(order.pre), in: bytes(order.in), post: bytes(order.post),
    depth, children, byId,
  };
}
