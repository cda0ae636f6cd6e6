#pragma once

namespace commands {

class Form;

// The three button commands. Each runs to its end on the window it is given, writing each
// result as soon as it exists, and throws Failure where it stops.
void interpretUsingQuarnel(Form& window);  // Command1: byte split and reassembly
void interpretUsingTlbinf32(Form& window); // Command2: word-then-byte split and reassembly
void parseDword(Form& window);             // Command3: bit-field extraction

} // namespace commands
