#pragma once

class Form1;

// The three button commands. Each runs to its end on the window it is given, writing each
// result as soon as it exists, and throws Failure where it stops.
namespace commands {

void interpretUsingQuarnel(Form1& window);  // Command1: byte split and reassembly
void interpretUsingTlbinf32(Form1& window); // Command2: word-then-byte split and reassembly
void parseDword(Form1& window);             // Command3: bit-field extraction

} // namespace commands
