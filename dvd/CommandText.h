#pragma once

// Debug text of navigation commands: one line per 8-byte command, written as
// a trace before the command runs. Nothing reads it back.
namespace DVDCommandText {

// Writes at most `size` bytes including the terminating zero. With
// `withTitleSet` the JumpSS line also names the title set.
void Disassemble(const unsigned char* command, char* text, int size, bool withTitleSet);

const char* RegisterName(unsigned int r);
const char* SetOptionName(int operation);
const char* SetSystemOptionName(int operation);
// The link text (empty for no link).
void BranchText(const unsigned char* command, char* text, int size);
// The comparison prefix (empty when the command has no comparison).
void CompareText(const unsigned char* command, char* text, int size);

} // namespace DVDCommandText
