#pragma once
// The procedural art set: stand-ins registered under the paths the game names.
namespace virla::art {

// Registers every stand-in with the resource store; a real file at the same path wins.
void install();

}  // namespace virla::art
