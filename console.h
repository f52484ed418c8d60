/* console.h - what the driver needs of the console, the same on every system.
 *
 * The driver reads one line and, after its report, keeps the console open
 * until a key is pressed. Windows gives both through the C runtime's text mode
 * and the command interpreter's "pause"; elsewhere this layer provides the
 * same behaviour itself. */

#ifndef CONSOLE_H
#define CONSOLE_H

#include <cstddef>

/* Flushes standard output, so that whatever was printed before (the prompt)
 * shows before the read waits, even when the output is a pipe or a file; then
 * reads one line of standard input into 'str', as fgets does in text mode:
 * at most size - 1 bytes, up to and including a line feed, always followed by
 * a NUL; 'size' is at least 1. A CR directly followed by LF is read as one LF;
 * any other CR is kept. Ctrl-Z (0x1A) ends the input, as in a Windows text
 * file. At the end of input before any byte, 'str' is the empty string. */
void ReadLine(char *str, std::size_t size);

/* Flushes standard output and waits for one key press, showing the console's
 * usual "press any key" text. Returns at once at the end of input. */
void Pause();

#endif /* CONSOLE_H */
