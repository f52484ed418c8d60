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
  // Every GBK character is in the Basic Multilingual Plane, so both tables
  // are indexed by a 16-bit number: encode[code unit] is the character's
  // form (a byte, or lead * 256 + trail; 0 for none, but for U+0000 itself),
  // decode[lead * 256 + trail] the pair's character (0 for none).
  const encode = new Uint16Array(0x10000);
  const decode = new Uint16Array(0x10000);
  const single = []; // single[b]: what byte b alone shows, U+FFFD if nothing
  for (let b = 0; b < 0x100; b++) {
    const ch = decoder.decode(Uint8Array.of(b));
    single.push(ch.length === 1 ? ch : '\uFFFD');
    if (b > 0 && ch.length === 1 && ch !== '\uFFFD' && encode[ch.charCodeAt(0)] === 0) encode[ch.charCodeAt(0)] = b;
  }
  // All two-byte forms in one call: each pair followed by a line feed, which
  // a pair cannot swallow, so that each pair's text ends at its own line
  // feed: one character for a pair that is one, otherwise U+FFFD (and the
  // trail byte, where it is ASCII).
  const forms = new Uint8Array(126 * 190 * 3);
  let n = 0;
  for (let lead = 0x81; lead <= 0xfe; lead++) {
    for (let trail = 0x40; trail <= 0xfe; trail++) {
      if (trail === 0x7f) continue;
      forms[n++] = lead;
      forms[n++] = trail;
      forms[n++] = 0x0a;
    }
  }
  const text = decoder.decode(forms);
  for (let i = 0, at = 0; i < n; i += 3) {
    const end = text.indexOf('\n', at);
    const code = text.charCodeAt(at);
    if (end === at + 1 && code !== 0xfffd) {
      const form = forms[i] * 256 + forms[i + 1];
      decode[form] = code;
      if (encode[code] === 0) encode[code] = form;
    }
    at = end + 1;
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
        const code = ch.codePointAt(0);
        const form = code > 0xffff ? 0 : encode[code];
        if (form === 0 && code !== 0) return { refused: ch, at };
        if (form > 0xff) out.push(form >> 8, form & 0xff);
        else out.push(form);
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
          const code = decode[b * 256 + bytes[i + 1]];
          if (code !== 0) {
            out.push({ text: String.fromCharCode(code), bytes: 2 });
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
        out.push({ text: single[b], bytes: 1 });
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
