// lines.mjs - the lines the page's tests type: what is typed, and the bytes a
// code page 936 console passes for it (written out wherever a character
// takes more than one byte, so that no encoder of ours decides them).

const ascii = (text) => ({ text, bytes: [...Buffer.from(text, 'latin1')] });
const line = (name, text, bytes) => ({ name, ...(bytes ? { text, bytes } : ascii(text)) });

// 32 times "(B)" after the root: 97 bytes, a chain of 33 nodes.
const chain97 = `A${'(B)'.repeat(32)}`;

// The most a 99-byte line holds, 50 nodes. Every tree of 50 nodes is 50
// columns wide; the lowest that 99 bytes can write (26 rows: a right spine,
// each node with a leaf on its left, its parentheses left open) has the
// most nodes in each row, the chain of 50 the most rows.
const letters = Array.from({ length: 50 }, (_, i) => String.fromCharCode(65 + (i % 26)));
let spine = '';
for (let i = 0; i < 48; i += 2) spine += `${letters[i]}(${letters[i + 1]},`;
export const fifty = { widest: `${spine}${letters[48]}(${letters[49]}`, tallest: letters.join('(') };

export const lines = [
  // The notation as the README shows it.
  line('a single node', 'A'),
  line('a single node, empty parentheses', 'A()'),
  line('a lone left child', 'A(B)'),
  line('a lone left child, comma', 'A(B,)'),
  line('a lone right child', 'A(,B)'),
  line('the example', 'A(B(D,E),C(F))'),
  line('a blank as a value', 'A( ,B)'),
  // Lines outside the notation, as the README lists them.
  line('unclosed', 'A(B'),
  line('a close with nothing open', 'A(B))'),
  line('an open after a close', 'A(B)(C)'),
  line('a second value for a side', 'A(B,C,D)'),
  line('a value after a close, left', 'A(B(C)D)'),
  line('a value after a close, right', 'A(B(,C)D)'),
  line('a value with no open parent', 'AB'),
  line('a value after the root closed', 'A(B)C'),
  line('an open before any value', '(A,B)'),
  line('nesting deeper than 100, cut', `a${'(a'.repeat(101)}`),
  line('a long chain, cut', `A${'(B)'.repeat(40)}`),
  // Lengths around the cut: the 99th byte is read, the 100th is not.
  line('the empty line', ''),
  line('99 bytes', `${chain97}(Z`),
  line('100 bytes', `${chain97}(ZY`),
  line('50 nodes, widest', fifty.widest),
  line('50 nodes, tallest', fifty.tallest),
  // "tree(root,leaf)" in Chinese: two bytes a character.
  line('Chinese', '\u6811(\u6839,\u53F6)',
    [0xca, 0xf7, 0x28, 0xb8, 0xf9, 0x2c, 0xd2, 0xb6, 0x29]),
  // The 99th byte is the first of a character's two ("tree"): it alone counts.
  line('a character across the cut', `${chain97}(\u6811`,
    [...Buffer.from(`${chain97}(`, 'latin1'), 0xca, 0xf7]),
  // The euro sign, one byte (0x80) in code page 936.
  line('the euro sign', 'A(\u20AC)', [0x41, 0x28, 0x80, 0x29]),
  // Markup is values, never elements: as typed (it builds a tree of one
  // node), and spelled out by a traversal (a chain whose pre-order is the
  // markup; ( and ) cannot be values, so they are written as entities).
  line('markup', '<img src=x onerror=alert(1)>'),
  line('markup in a traversal', [...'<img src=x onerror=alert&#40;1&#41;>'].join('(')),
  line('entities', 'A(&lt;,&amp;)'),
];

export const byName = (name) => {
  const found = lines.find((l) => l.name === name);
  if (!found) throw new Error(`no line named ${name}`);
  return found;
};

