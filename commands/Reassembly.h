#pragma once

namespace commands {

class Form;

// Reads the four decimal cells back, joins them through DwordFromBytes and shows the Long in
// Text2, then, made from what Text2 holds, its eight-digit hex text in Label7.
void reassemble(Form& window);

} // namespace commands
