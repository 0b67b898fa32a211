// The foundation library: logging, files, the rule list and the text functions.
#pragma once
