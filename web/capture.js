// capture.js - standard output of the core, byte for byte.
//
// Emscripten's own fd_write turns what is written into text as UTF-8 and
// splits it at line feeds; the core's values are single bytes of GBK (or of
// any byte at all), so that would lose them. This one hands the raw bytes of
// every write to standard output to Module.onStdout(Uint8Array). Nothing else
// writes: the binding only ever writes to standard output.
mergeInto(LibraryManager.library, {
  fd_write: function (fd, iov, iovcnt, pnum) {
    var written = 0;
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAPU32[(iov + i * 8) >> 2];
      var len = HEAPU32[(iov + i * 8 + 4) >> 2];
      if (fd === 1 && Module['onStdout']) {
        Module['onStdout'](HEAPU8.slice(ptr, ptr + len));
      }
      written += len;
    }
    HEAPU32[pnum >> 2] = written;
    return 0;
  },
});
