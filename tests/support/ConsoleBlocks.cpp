/*
 * Searches printed text for blocks and lines, and polls a child's output until a wanted block is
 * complete.
 */
#include "support/ConsoleBlocks.h"

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    // Advancing by one counts overlapping matches: "aa" stands twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

bool HasWholeLine(const std::string& block, const std::string& text) {
    const size_t at = block.find(text);
    return at != std::string::npos && block.find('\n', at) != std::string::npos;
}

std::string NextBlock(ChildProcess& child, const std::string& head, size_t before,
                      const std::function<bool(const std::string&)>& complete, double lineTimeoutSeconds) {
    std::string line;
    do {
        // Checked before the first read, so a block already collected is returned without waiting.
        const std::string out = child.Out();
        if (Occurrences(out, head) > before) {
            const std::string block = out.substr(out.rfind(head));
            if (complete(block)) return block;
        }
    } while (child.ReadLine(line, lineTimeoutSeconds));
    return "";
}
