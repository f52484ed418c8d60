/* floor.c - the least a run of btree can cost: the same console I/O, in the
 * same order and through the same C stdio calls, with no tree and no C++
 * runtime. bench/run-time.sh times whole runs of btree against this program.
 *
 * It prints and flushes the prompt, reads one line, prints six report lines
 * (the three walks stand in as the line read, the three measures as its
 * length), then shows the wait text and reads one byte, as btree does when its
 * standard input is not a terminal. */

#include <stdio.h>
#include <string.h>

int main(void)
{
    char str[100];
    size_t n;

    /* btree's own texts, in GBK; see main.cpp for their meaning. */
    printf("\xC7\xEB\xCA\xE4\xC8\xEB\xBD\xA8\xC1\xA2\xB6\xFE\xB2\xE6\xC1\xB4"
           "\xB1\xED\xB5\xC4\xD0\xF2\xC1\xD0\xA3\xBA\n");
    /* The prompt shows before the read, as btree's ReadLine flushes it. */
    fflush(stdout);
    if (fgets(str, sizeof str, stdin) == NULL)
        str[0] = '\0';
    str[strcspn(str, "\n")] = '\0';
    n = strlen(str);

    printf("bt\xB5\xC4\xCF\xC8\xD0\xF2\xB1\xE9\xC0\xFA:%s\n", str);
    printf("bt\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA:%s\n", str);
    printf("bt\xB5\xC4\xBA\xF3\xD0\xF2\xB1\xE9\xC0\xFA:%s\n", str);
    printf("bt\xB5\xC4\xB8\xDF\xB6\xC8:%d\n", (int)n);
    printf("bt\xB5\xC4\xBD\xE1\xB5\xE3\xCA\xFD:%d\n", (int)n);
    printf("bt\xB5\xC4\xD2\xB6\xD7\xD3\xBD\xE1\xB5\xE3\xCA\xFD:%d\n", (int)n);

    fflush(stdout);
    /* "Press any key to continue. . .", as btree's wait shows it. */
    fputs("\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .", stdout);
    fflush(stdout);
    (void)getchar();
    fputs("\n", stdout);
    return 0;
}
