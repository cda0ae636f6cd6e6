#pragma once

// Makes the program's own kinds of control known to assistive technologies. Call it before
// the first window is built; later calls do nothing.
namespace accessibility {

void install();

} // namespace accessibility
