#include "Children.h"

namespace check {

namespace {

// Enough of a first line to know the library by it.
constexpr std::size_t firstLineKept = 200;

} // namespace

std::string describeEnd(const End& end) {
    switch (end.ending) {
    case Ending::crashed:
        return describeCrash(end.status);
    case Ending::hung:
        return "killed after no progress";
    default:
        return "exit status " + std::to_string(end.status);
    }
}

void Children::take(const char* bytes, std::size_t size) {
    output_.bytes += size;
    for (std::size_t i = 0; i < size && !lineComplete_; ++i) {
        if (bytes[i] == '\n' || output_.firstLine.size() >= firstLineKept) {
            lineComplete_ = true;
            // A line that ends in CR LF, as Windows' text mode writes one, ends before the CR.
            if (bytes[i] == '\n' && output_.firstLine.ends_with('\r')) {
                output_.firstLine.pop_back();
            }
        } else {
            output_.firstLine += bytes[i];
        }
    }
}

} // namespace check
