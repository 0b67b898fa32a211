// Browser windows of other processes on the desktop, seen from this one:
// for each such window (its record carries its page address) this process
// opens its own live copy of the page in a frame window that takes the
// other window's handle, with the same class, title and address-bar
// children, so that code looking the window up by its handle reaches the
// copy. The copies belong to the thread that made them; made when the
// shell windows collection is made or counted.
#pragma once

namespace pagelark::ie {

// Opens a copy for every browser window of another process that has none yet.
void CopyForeignBrowsers();

}  // namespace pagelark::ie
