/*
 * Serves a command's reads and writes from two arrays indexed by place in controls::form1, so a
 * place given by a command and a name given by a test reach the same string. The Form overrides
 * put a line in the log through note() before they touch the text, Tag or box list. The lookups by
 * name and the cell readers go straight to the arrays and leave the log alone.
 */
#include "MemoryForm.h"

#include "Controls.h"

#include <stdexcept>

namespace {

std::size_t placeNamed(std::string_view name) {
    for (std::size_t place = 0; place < controls::form1.size(); ++place) {
        if (controls::form1[place].name == name) {
            return place;
        }
    }
    throw std::invalid_argument("no control " + std::string(name));
}

// at() throws for a place beyond the table, and callers build the name before they log, so a bad
// place leaves no line behind.
std::string nameAt(commands::Place place) {
    return std::string(controls::form1.at(place).name);
}

} // namespace

MemoryForm::MemoryForm() {
    for (std::size_t place = 0; place < controls::form1.size(); ++place) {
        texts_[place] = controls::form1[place].initialText;
    }
}

void MemoryForm::note(std::string line) const {
    // Runs ahead of the push, so calls made since the previous line land before the read or write
    // that followed them.
    if (beforeEach) {
        beforeEach(log_);
    }
    log_.push_back(std::move(line));
}

std::string MemoryForm::text(commands::Place control) const {
    note(nameAt(control) + "?");
    return texts_.at(control);
}

void MemoryForm::setText(commands::Place control, std::string_view text) {
    note(nameAt(control) + " = " + std::string(text));
    texts_.at(control) = text;
}

std::string MemoryForm::tag(commands::Place button) const {
    if (controls::form1.at(button).kind != controls::Kind::button) {
        throw std::invalid_argument(nameAt(button) + " has no Tag");
    }
    note(nameAt(button) + " Tag?");
    return tags_.at(button);
}

void MemoryForm::setTag(commands::Place button, std::string_view tag) {
    if (controls::form1.at(button).kind != controls::Kind::button) {
        throw std::invalid_argument(nameAt(button) + " has no Tag");
    }
    note(nameAt(button) + " Tag = " + std::string(tag));
    tags_.at(button) = tag;
}

void MemoryForm::showMessage(std::string_view text) {
    note("box: " + std::string(text));
    boxes_.emplace_back(text);
}

// The reference is to the stored text itself: assigning through it changes what the next text()
// returns. An unknown name throws.
std::string& MemoryForm::operator[](std::string_view name) {
    return texts_.at(placeNamed(name));
}

std::string& MemoryForm::tagOf(std::string_view name) {
    return tags_.at(placeNamed(name));
}

std::vector<std::string> MemoryForm::decimalCells() const {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < 4; ++row) {
        cells.push_back(texts_.at(controls::decimalCell(row)));
    }
    return cells;
}

std::vector<std::string> MemoryForm::hexCells() const {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < 4; ++row) {
        cells.push_back(texts_.at(controls::hexCell(row)));
    }
    return cells;
}

std::vector<std::string> MemoryForm::splitOutputs() const {
    // The order is fixed and tests index into it: 0 to 3 decimal, 4 to 7 hex, 8 Text2, 9 Label7.
    std::vector<std::string> outputs = decimalCells();
    for (std::string& cell : hexCells()) {
        outputs.push_back(std::move(cell));
    }
    outputs.push_back(texts_.at(controls::placeOf("Text2")));
    outputs.push_back(texts_.at(controls::placeOf("Label7")));
    return outputs;
}
