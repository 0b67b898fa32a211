// The rendered text of an element, as innerText gives it: text of script,
// style, head and other hidden content left out, runs of white space
// collapsed to one blank (kept inside <pre> and <textarea>), entities
// decoded, CR LF between blocks and at every <br>, a tab between the cells
// of a table row, a no-break space given as a blank (not collapsed: it is
// no white space of the markup). No line break opens or closes the text.
// UTF-8 in and out.
#pragma once

#include <string>

namespace pagelark::ie {

class Page;

enum class NoBreakSpace { kBlank, kKept };

std::string InnerTextOf(const Page& page, int element,
                        NoBreakSpace noBreakSpace = NoBreakSpace::kBlank);
// All text below the element with blanks collapsed and trimmed (titles).
std::string CollapsedTextOf(const Page& page, int element);

}  // namespace pagelark::ie
