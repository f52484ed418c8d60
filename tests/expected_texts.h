/* expected_texts.h - the texts btree prints, as the tests expect them: GBK
 * (code page 936) bytes, written out here once for every suite that checks
 * the program's output. They are the user-visible contract, so they are
 * spelled out independently of main.cpp and console.cpp: a text changed there
 * by mistake fails the tests instead of changing what they expect. */

#ifndef EXPECTED_TEXTS_H
#define EXPECTED_TEXTS_H

#include <string>

namespace texts {

/* "Enter the sequence to build the linked binary tree from:", and its line
 * feed. */
inline const std::string Prompt = "\xC7\xEB\xCA\xE4\xC8\xEB\xBD\xA8\xC1\xA2\xB6\xFE\xB2\xE6\xC1\xB4"
                                  "\xB1\xED\xB5\xC4\xD0\xF2\xC1\xD0\xA3\xBA\n";

/* The report's labels; each is followed by its value and a line feed. */
/* "Pre-order of bt:" */
inline const std::string PreLabel = "bt\xB5\xC4\xCF\xC8\xD0\xF2\xB1\xE9\xC0\xFA:";
/* "In-order of bt:" */
inline const std::string InLabel = "bt\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA:";
/* "Post-order of bt:" */
inline const std::string PostLabel = "bt\xB5\xC4\xBA\xF3\xD0\xF2\xB1\xE9\xC0\xFA:";
/* "Height of bt:" */
inline const std::string HeightLabel = "bt\xB5\xC4\xB8\xDF\xB6\xC8:";
/* "Node count of bt:" */
inline const std::string NodesLabel = "bt\xB5\xC4\xBD\xE1\xB5\xE3\xCA\xFD:";
/* "Leaf count of bt:" */
inline const std::string LeavesLabel = "bt\xB5\xC4\xD2\xB6\xD7\xD3\xBD\xE1\xB5\xE3\xCA\xFD:";

/* "Press any key to continue. . .", the wait text of the POSIX console layer,
 * without the line feed it prints once the key has come. (On Windows the wait
 * is the command interpreter's own, in the console's language.) */
inline const std::string WaitText = "\xC7\xEB\xB0\xB4\xC8\xCE\xD2\xE2\xBC\xFC\xBC\xCC\xD0\xF8. . .";

} // namespace texts

#endif /* EXPECTED_TEXTS_H */
