/* console.h - what the driver needs of the console, the same on every system.
 *
 * The driver reads one line and, after its report, keeps the console open
 * until a key is pressed. Windows gives both through the C runtime's text mode
 * and the command interpreter's "pause"; elsewhere this layer provides the
 * same behaviour itself.
 *
 * A write to an output whose reader has gone (a pipe into "head") fails
 * quietly, as it does on Windows, instead of ending the program: on POSIX
 * systems this layer ignores SIGPIPE from before main starts, for the whole
 * run, so the driver needs no call of its own for it. */

#ifndef CONSOLE_H
#define CONSOLE_H

#include <cstddef>

/* Flushes standard output, so that whatever was printed before (the prompt)
 * shows before the read waits, even when the output is a pipe or a file; then
 * reads one line of standard input into 'str', as fgets does in text mode:
 * at most size - 1 bytes, up to and including a line feed, always followed by
 * a NUL; 'size' is at least 1. A CR directly followed by LF is read as one LF;
 * any other CR is kept. Ctrl-Z (0x1A) ends the input, as in a Windows text
 * file; a NUL does not end the read, which goes on to the line feed. At the
 * end of input before any byte, 'str' is the empty string. A non-blocking
 * standard input is waited on for its next byte, not taken to have ended. */
void ReadLine(char *str, std::size_t size);

/* Flushes standard output and waits for one key press, showing the console's
 * usual "press any key" text. Returns at once at the end of input.
 *
 * The key is one byte of standard input, read from its descriptor, also
 * when that is non-blocking; any byte after it is left for the next reader.
 *
 * Ctrl-C and Ctrl-Break do not end the program: on Windows they are left
 * to the command interpreter, at a POSIX terminal they are keys. There the
 * wait puts the terminal into raw mode, and restores its settings before a
 * signal ends or stops the program (the signal then acts as its default
 * action would, so the caller sees it in the status, and a SIGCONT sent at
 * any moment after a stop signal continues the program); SIGKILL and SIGSTOP
 * cannot be caught, and leave the terminal raw. Continued in the foreground,
 * the wait is in raw mode again: made from the settings the shell hands back
 * after a caught stop, from those saved before the wait after SIGSTOP. A job
 * in the background neither reads the terminal nor changes its settings,
 * also when a signal ends it there. Signals ignored when the wait began stay
 * ignored, and the dispositions in place before it are back when it
 * returns. */
void Pause();

#endif /* CONSOLE_H */
