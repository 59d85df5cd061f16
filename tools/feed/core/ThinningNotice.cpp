/*
 * Reports the first frame that lost points to thinning and then stays silent, because `told` is
 * never reset.
 */
#include "tools/feed/core/ThinningNotice.h"

ThinningNotice::ThinningNotice(std::string source, std::ostream& out) : source(std::move(source)), out(out) {}

void ThinningNotice::Frame(size_t had, size_t published) {
    if (told || had <= published) return;
    out << "korvane-feed: " << source << ": thinned from " << had << " to " << published << " points" << std::endl;
    told = true;
}
