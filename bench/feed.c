/* feed.c - the smallest stand-in for "sh -c" that runs.sh needs: it runs
 * "PROGRAM < FILE" by opening FILE as standard input and replacing itself
 * with PROGRAM, and does nothing for an empty command. hyperfine takes it as
 * its shell where it cannot give a command standard input by itself; it
 * measures the cost of starting this program and subtracts it, as it does for
 * a real shell, and this one costs little and varies little. */

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    char cmd[4096];
    char *lt, *program, *file, *end;
    int fd;

    if (argc != 3 || strcmp(argv[1], "-c") != 0 || strlen(argv[2]) >= sizeof cmd) {
        fputs("usage: feed -c 'PROGRAM < FILE'\n", stderr);
        return 2;
    }
    strcpy(cmd, argv[2]);
    program = cmd + strspn(cmd, " ");
    if (*program == '\0')
        return 0;
    lt = strchr(program, '<');
    if (lt == NULL) {
        fputs("feed: no '<' in the command\n", stderr);
        return 2;
    }
    for (end = lt; end > program && end[-1] == ' '; end--) {
    }
    *end = '\0';
    file = lt + 1 + strspn(lt + 1, " ");
    file[strcspn(file, " ")] = '\0';

    fd = open(file, O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) {
        perror(file);
        return 2;
    }
    close(fd);
    execl(program, program, (char *)NULL);
    perror(program);
    return 127;
}
