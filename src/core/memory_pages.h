#pragma once

#include <cstddef>

// Asks the kernel to back a large buffer with huge pages where it can (Linux's transparent huge
// pages, in its usual "madvise" mode): a buffer of tens of megabytes written once, such as the
// rows of a year's report, then costs one page fault per 2 MB instead of one per 4 kB. Does
// nothing for a buffer under 4 MB, or where the system has no such pages.
void advise_huge_pages(const void *data, std::size_t bytes);
