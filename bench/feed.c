/* feed.c - starts a program with a file as its standard input:
 *
 *   btree_feed FILE [PROGRAM]
 *
 * opens FILE as standard input and replaces itself with PROGRAM; without
 * PROGRAM it exits at once. run-time.sh has hyperfine start btree through it
 * when hyperfine cannot give a command standard input by itself, and times it
 * alone too, so that the cost of its own start can be taken off again. It is
 * small and, where it can be, linked statically, so that cost is low and
 * steady. */

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    int fd;

    if (argc < 2 || argc > 3) {
        fputs("usage: btree_feed FILE [PROGRAM]\n", stderr);
        return 2;
    }
    fd = open(argv[1], O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) {
        perror(argv[1]);
        return 2;
    }
    close(fd);
    if (argc == 2)
        return 0;
    execl(argv[2], argv[2], (char *)NULL);
    perror(argv[2]);
    return 127;
}
