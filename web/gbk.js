// gbk.js - GBK as a Windows console of code page 936 passes and shows it.
//
// Browsers decode GBK (TextDecoder('gbk')) but do not encode it, so the
// encoding is built once from the decoder: every one-byte form and every
// two-byte form (lead 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE) is decoded,
// and each character remembers the first form that gives it. Four-byte
// (GB 18030) forms are left out: code page 936 has none. doc/web.md lists
// where this differs from Windows' own table.

const gbk = (() => {
  const decoder = new TextDecoder('gbk');
  const encode = new Map(); // character -> Uint8Array of its form
  const pairs = new Map(); // lead * 256 + trail -> character
  for (let b = 0; b < 0x100; b++) {
    const ch = decoder.decode(Uint8Array.of(b));
    if (ch.length === 1 && ch !== '\uFFFD' && !encode.has(ch)) encode.set(ch, Uint8Array.of(b));
  }
  // All two-byte forms in one call: each pair followed by a line feed, which
  // a pair cannot swallow, so that every pair's text stands between two.
  const forms = [];
  for (let lead = 0x81; lead <= 0xfe; lead++) {
    for (let trail = 0x40; trail <= 0xfe; trail++) {
      if (trail !== 0x7f) forms.push(lead, trail, 0x0a);
    }
  }
  const texts = decoder.decode(Uint8Array.from(forms)).split('\n');
  for (let i = 0; i < forms.length / 3; i++) {
    const ch = texts[i];
    if (ch.length !== 1 || ch === '\uFFFD') continue;
    const lead = forms[3 * i];
    const trail = forms[3 * i + 1];
    pairs.set(lead * 256 + trail, ch);
    if (!encode.has(ch)) encode.set(ch, Uint8Array.of(lead, trail));
  }

  const isLead = (b) => b >= 0x81 && b <= 0xfe;
  const isTrail = (b) => (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfe);

  return {
    // The GBK bytes of 'text', or { refused: character, at: index of its
    // first UTF-16 unit } for the first character that has no GBK form.
    encode(text) {
      const out = [];
      let at = 0;
      for (const ch of text) {
        const form = encode.get(ch);
        if (form === undefined) return { refused: ch, at };
        out.push(...form);
        at += ch.length;
      }
      return { bytes: Uint8Array.from(out) };
    },

    // The characters a code page 936 console shows for 'bytes', each with
    // the number of bytes it stands for: a valid pair is one character of
    // two bytes; any other byte of 0x80 and above that is not a character
    // on its own shows as U+FFFD for itself alone (a following byte below
    // 0x80 is read afresh, as TextDecoder does). [{ text, bytes }]
    decode(bytes) {
      const out = [];
      for (let i = 0; i < bytes.length; ) {
        const b = bytes[i];
        if (isLead(b) && i + 1 < bytes.length && isTrail(bytes[i + 1])) {
          const ch = pairs.get(b * 256 + bytes[i + 1]);
          if (ch !== undefined) {
            out.push({ text: ch, bytes: 2 });
            i += 2;
            continue;
          }
          // An unassigned pair: one U+FFFD for both bytes, unless the trail
          // byte is ASCII, which is then a character of its own.
          if (bytes[i + 1] >= 0x80) {
            out.push({ text: '\uFFFD', bytes: 2 });
            i += 2;
            continue;
          }
        }
        const single = b < 0x80 ? String.fromCharCode(b) : decoder.decode(Uint8Array.of(b));
        out.push({ text: single.length === 1 ? single : '\uFFFD', bytes: 1 });
        i += 1;
      }
      return out;
    },

    // The text of GBK 'bytes' as one string (labels, whole lines).
    text(bytes) {
      return this.decode(bytes)
        .map((c) => c.text)
        .join('');
    },
  };
})();
